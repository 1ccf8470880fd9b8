#include "vlog_semantic/workspace/held.hpp"

#include <stdexcept>

#include "vlog_semantic/workspace/record.hpp"

namespace vlog_semantic::workspace {

HeldFacts::HeldFacts(base::Path path, std::string record, FileFacts facts)
    : path_(std::move(path)), owned_(std::move(record)), record_(owned_), facts_(std::move(facts)) {}

std::shared_ptr<const HeldFacts> HeldFacts::of(FileFacts facts) {
  base::Path path = facts.path;
  return std::shared_ptr<const HeldFacts>(new HeldFacts(std::move(path), {}, std::move(facts)));
}

std::shared_ptr<const HeldFacts> HeldFacts::of_record(base::Path path, std::string record) {
  return std::shared_ptr<const HeldFacts>(new HeldFacts(std::move(path), std::move(record), {}));
}

std::shared_ptr<const HeldFacts> HeldFacts::of_record(base::Path path, std::shared_ptr<const std::string> bytes,
                                                      std::string_view record) {
  std::shared_ptr<HeldFacts> held(new HeldFacts(std::move(path), {}, {}));
  held->shared_ = std::move(bytes);
  held->record_ = record;
  return held;
}

const FileFacts& HeldFacts::facts() const {
  std::call_once(decoding_, [this] {
    if (record_.empty()) return;
    std::optional<FileFacts> decoded = decode(record_);
    if (!decoded || decoded->path != path_)
      throw std::logic_error("a held record does not decode to its file's digest");
    facts_ = *std::move(decoded);
    record_ = {};
    std::string().swap(owned_);
    shared_.reset();
  });
  return facts_;
}

}  // namespace vlog_semantic::workspace
