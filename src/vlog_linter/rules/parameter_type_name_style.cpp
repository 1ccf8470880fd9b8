#include "vlog_linter/decls.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace parameter_type_name_style {

constexpr OptionSpec Options[] = {{
    .name = "style_regex",
    .kind = OptionKind::Pattern,
    .default_text = "[a-z][a-z_0-9]*_t",
    .description = "the pattern a type parameter's whole name must match",
}};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, ParameterTypeNameStyle, "style_regex", "is not lower_snake_case ending in `_t`");
  walk_parameters(context, [&](const Parameter& parameter) {
    if (parameter.is_type && parameter.port) style.judge("type parameter", parameter.name, findings);
  });
}

}  // namespace parameter_type_name_style

const Rule ParameterTypeNameStyle{
    .name = "parameter-type-name-style",
    .summary = "name type parameters in lower_snake_case ending in _t",
    .severity = Severity::Style,
    .doc = R"(Inside its module or class a type parameter is used like any other type, so it reads best when it is
named like one: `data_t`, not `T`. Much verification code follows the other habit, which is why the rule is off by
default.

The type parameters in the `#(...)` list of a module, interface, program or class are judged against `style_regex`,
which must match **the whole name**. Those declared in a body, escaped names and names that a macro supplies are left
alone. There is no fix, because instantiations elsewhere may use the name.)",
    .options = parameter_type_name_style::Options,
    .check = parameter_type_name_style::check,
};

}  // namespace vlog_linter::rules
