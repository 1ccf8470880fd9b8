#include "vlog_semantic/workspace/held.hpp"

#include <algorithm>
#include <stdexcept>

#include "vlog_semantic/workspace/record.hpp"

namespace vlog_semantic::workspace {

HeldFacts::HeldFacts(base::Path path, std::shared_ptr<const std::string> block, std::string_view record,
                     FileFacts facts)
    : path_(std::move(path)),
      block_(std::move(block)),
      record_(record),
      decoded_(record.empty()),
      facts_(std::move(facts)) {}

std::shared_ptr<const HeldFacts> HeldFacts::of(FileFacts facts) {
  base::Path path = facts.path;
  return std::shared_ptr<const HeldFacts>(new HeldFacts(std::move(path), {}, {}, std::move(facts)));
}

std::shared_ptr<const HeldFacts> HeldFacts::of_record(base::Path path, std::string record) {
  auto block = std::make_shared<const std::string>(std::move(record));
  const std::string_view whole = *block;
  return of_record(std::move(path), std::move(block), whole);
}

std::shared_ptr<const HeldFacts> HeldFacts::of_record(base::Path path, std::shared_ptr<const std::string> block,
                                                      std::string_view record) {
  return std::shared_ptr<const HeldFacts>(new HeldFacts(std::move(path), std::move(block), record, {}));
}

const FileFacts& HeldFacts::facts() const {
  if (decoded_.load(std::memory_order_acquire)) return facts_;
  const std::lock_guard lock(decoding_);
  if (decoded_.load(std::memory_order_relaxed)) return facts_;
  std::optional<FileFacts> decoded = decode(record_);
  if (!decoded || decoded->path != path_) throw std::logic_error("a held record does not decode to its file's digest");
  facts_ = *std::move(decoded);
  record_ = {};
  block_.reset();
  decoded_.store(true, std::memory_order_release);
  return facts_;
}

bool HeldFacts::holds_word(std::string_view word) const {
  if (!decoded_.load(std::memory_order_acquire)) {
    // The lock keeps the record's block while it is read: a decoding on another thread drops it.
    const std::lock_guard lock(decoding_);
    if (!decoded_.load(std::memory_order_relaxed)) {
      if (const std::optional<bool> holds = record_holds_word(record_, word)) return *holds;
    }
  }
  return std::ranges::binary_search(facts().words, word);
}

}  // namespace vlog_semantic::workspace
