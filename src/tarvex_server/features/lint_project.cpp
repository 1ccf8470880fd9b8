#include "tarvex_server/features/lint_project.hpp"

#include <fmt/core.h>

#include "base/hash.hpp"
#include "vlog_linter/registry.hpp"

namespace tarvex_server::features::lint_project {
namespace {

// Each text is followed by its length, so that no two sequences of texts feed the hash alike.
class Fingerprint {
 public:
  void text(std::string_view bytes) {
    hash_ = base::fnv1a(bytes, hash_);
    number(bytes.size());
  }
  void number(std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
      const char low = static_cast<char>(value >> (8 * byte));
      hash_ = base::fnv1a({&low, 1}, hash_);
    }
  }
  template <class List, class Text>
  void list(const std::optional<List>& items, Text text_of) {
    number(items.has_value());
    if (!items) return;
    number(items->size());
    for (const auto& item : *items) text(text_of(item));
  }

  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = base::fnv1a({});
};

}  // namespace

std::uint64_t fingerprint(const tarvex_core::FileConfig& config) {
  Fingerprint print;
  const auto as_is = [](const std::string& name) -> std::string_view { return name; };
  print.list(config.select, as_is);
  print.list(config.ignore, as_is);
  print.list(config.waivers, [](const base::Path& path) -> std::string_view { return path.bytes(); });
  for (const tarvex_core::LintOption& entry : config.lint_options) {
    print.text(entry.rule);
    print.text(entry.key);
    print.text(entry.raw);
    print.number(entry.line);
  }
  return print.value();
}

std::string warning(std::string_view problem) { return fmt::format("tarvex: {}; ignored", problem); }

std::vector<std::string> ProblemLog::unsaid(const ConfigProblems& problems) {
  if (problems.messages.empty() || !problems.config) return {};
  Said& entry = by_config_[*problems.config];
  if (entry.fingerprint != problems.fingerprint) {
    entry.fingerprint = problems.fingerprint;
    entry.said.clear();
  }
  std::vector<std::string> fresh;
  for (const std::string& message : problems.messages) {
    if (entry.said.insert(message).second) fresh.push_back(message);
  }
  return fresh;
}

}  // namespace tarvex_server::features::lint_project
