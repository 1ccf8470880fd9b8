#include "vlog_linter/rule.hpp"

#include <algorithm>

#include "base/result.hpp"

namespace vlog_linter {

void Findings::report(TextRange range, Text message) {
  violations_.push_back(
      {.message = std::move(message), .rule = rule_.name, .range = range, .severity = rule_.severity});
}

void Findings::report(TextRange range, Text message, Edits edits) {
  base::ensure(rule_.fix.has_value(), "a rule that declares no fix offered one");
  report(range, std::move(message));
  if (!edits.empty()) violations_.back().fix = Fix{std::move(edits), *rule_.fix};
}

const OptionSpec* Rule::option(std::string_view option_name) const {
  const auto found = std::ranges::find(options, option_name, &OptionSpec::name);
  return found == options.end() ? nullptr : &*found;
}

}  // namespace vlog_linter
