#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace positive_meaning_parameter_name {

// Of `DISABLE_ECC` or `DisableEcc`.
std::string_view first_word(std::string_view name) {
  std::size_t end = 0;
  const auto is_hump = [&] { return end > 0 && base::is_lower(name[end - 1]) && base::is_upper(name[end]); };
  while (end < name.size() && name[end] != '_' && !is_hump()) ++end;
  return name.substr(0, end);
}

bool disables_something(std::string_view name) {
  const std::string_view word = first_word(name);
  return base::equal_ignoring_case(word, "disable") &&
         std::ranges::any_of(name.substr(word.size()), base::is_alphanumeric);
}

void check(const LintContext& context, Findings& findings) {
  walk_parameters(context, [&](const Parameter& parameter) {
    if (parameter.keyword != Kw::Parameter || parameter.is_type || !disables_something(parameter.name.text)) return;
    findings.report(
        parameter.name.range,
        fmt::format("parameter `{}` is named for what it disables; name it for what it enables", parameter.name.text));
  });
}

}  // namespace positive_meaning_parameter_name

const Rule PositiveMeaningParameterName{
    .name = "positive-meaning-parameter-name",
    .summary = "name a parameter for what it enables, not for what it disables",
    .severity = Severity::Style,
    .doc = R"(`DISABLE_ECC = 0` and `if (!DISABLE_ECC)` are double negatives, and sooner or later somebody reads
one the wrong way round.

The rule reports a `parameter` whose name has `disable`, in any case, as its **whole first word** and goes on after
it: `DISABLE_ECC` and `DisableCache`, but not `DISABLED_STATE`. A `localparam` is left alone, since it often names
a state or a command, and so is a type parameter. There is no fix: every use and every override would have to be
inverted too.)",
    .default_on = true,
    .check = positive_meaning_parameter_name::check,
};

}  // namespace vlog_linter::rules
