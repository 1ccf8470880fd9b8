// The values that users give to the options of rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_linter/option_spec.hpp"
#include "vlog_linter/regex.hpp"

namespace tarvex_core {
struct FileConfig;
}

namespace vlog_linter {

using OptionValue = std::variant<bool, std::int64_t, std::string, std::vector<std::string>>;

// The patterns of a pattern option, or of a list of them, in the order written; one that does not compile is none.
using CompiledPatterns = std::vector<std::optional<Regex>>;

// Only what was set. Rules read it through their LintContext, which supplies the defaults.
//
// One configuration governs many files, so the patterns are compiled when they are stored, and every worker that
// lints with this configuration matches with them; a Regex does not change while it matches.
class RuleOptions {
 public:
  using Key = std::pair<std::string, std::string>;  // the rule, then its option

  // Replaces an earlier value.
  void insert(std::string_view rule, std::string_view option, OptionValue value);
  // Parses and checks `option = raw` as written in a `[lint.<rule>]` table. A refused entry stores nothing.
  base::Result<void> insert_raw(std::string_view rule, std::string_view option, std::string_view raw);

  const OptionValue* find(std::string_view rule, std::string_view option) const;
  // Null unless a value of the kind that the pattern option takes was set.
  const CompiledPatterns* patterns(std::string_view rule, std::string_view option) const;

  // In the order of the rule's name, then the option's.
  const std::map<Key, OptionValue>& values() const { return values_; }

  friend bool operator==(const RuleOptions& one, const RuleOptions& other) { return one.values_ == other.values_; }

 private:
  std::map<Key, OptionValue> values_;
  std::map<Key, CompiledPatterns> patterns_;
};

// All `[lint.<rule>]` tables of a configuration. The first bad entry fails, with its file and line.
base::Result<RuleOptions> rule_options(const tarvex_core::FileConfig& config);

// The same for a reader that goes on: a bad entry is skipped with one problem, "{path}:{line}: rule `{rule}` {why}",
// and the others still hold.
struct ReadOptions {
  RuleOptions options;
  std::vector<std::string> problems;
};
ReadOptions read_rule_options(const tarvex_core::FileConfig& config);

// The steps of `insert_raw`. A value that arrives typed, from an editor's settings, skips the second.
namespace options {

base::Result<const OptionSpec*> spec_of(std::string_view rule, std::string_view option);
base::Result<OptionValue> parse_raw(const OptionSpec& spec, std::string_view raw);
base::Result<OptionValue> check(const OptionSpec& spec, OptionValue value);

// The default of a pattern option, compiled once for all configurations.
const CompiledPatterns& default_patterns(const OptionSpec& spec);

}  // namespace options

}  // namespace vlog_linter
