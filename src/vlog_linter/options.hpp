// The values that users give to the options of rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_linter/option_spec.hpp"

namespace tarvex_core {
struct FileConfig;
}

namespace vlog_linter {

using OptionValue = std::variant<bool, std::int64_t, std::string, std::vector<std::string>>;

// Only what was set. Rules read it through their LintContext, which supplies the defaults.
class RuleOptions {
 public:
  // Replaces an earlier value.
  void insert(std::string_view rule, std::string_view option, OptionValue value);
  // Parses and checks `option = raw` as written in a `[lint.<rule>]` table. A refused entry stores nothing.
  base::Result<void> insert_raw(std::string_view rule, std::string_view option, std::string_view raw);

  const OptionValue* find(std::string_view rule, std::string_view option) const;

  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  friend bool operator==(const RuleOptions&, const RuleOptions&) = default;

 private:
  std::map<std::pair<std::string, std::string>, OptionValue> values_;
};

// All `[lint.<rule>]` tables of a configuration. The first bad entry fails, with its file and line.
base::Result<RuleOptions> rule_options(const tarvex_core::FileConfig& config);

// The steps of `insert_raw`. A value that arrives typed, from an editor's settings, skips the second.
namespace options {

base::Result<const OptionSpec*> spec_of(std::string_view rule, std::string_view option);
base::Result<OptionValue> parse_raw(const OptionSpec& spec, std::string_view raw);
base::Result<OptionValue> check(const OptionSpec& spec, OptionValue value);

}  // namespace options

}  // namespace vlog_linter
