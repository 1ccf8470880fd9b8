#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace constraint_name_style {

constexpr OptionSpec Options[] = {{
    .name = "pattern",
    .kind = OptionKind::Pattern,
    .default_text = "([a-z0-9]+_)+c",
    .description = "the pattern a constraint's whole name must match",
}};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, ConstraintNameStyle, "pattern", "is not lower_snake_case ending in `_c`");
  for (const ast::Item& item : context.items()) {
    if (const auto* constraint = item.get_if<ast::ConstraintDecl>())
      style.judge("constraint", constraint->name, findings);
  }
}

}  // namespace constraint_name_style

const Rule ConstraintNameStyle{
    .name = "constraint-name-style",
    .summary = "name constraints in lower_snake_case ending in _c",
    .severity = Severity::Style,
    .doc = R"(A constraint shares its class's name space with the fields it constrains, and tests switch it off by
name. A suffix keeps `len_c` apart from `len` and shows at the call of `constraint_mode` what is meant.

Every constraint block, prototype and out-of-class definition is judged against `pattern`, which must match **the
whole name**. Escaped names and names that a macro supplies are left alone. There is no fix, because the name may be
used in other files.)",
    .default_on = true,
    .options = constraint_name_style::Options,
    .check = constraint_name_style::check,
};

}  // namespace vlog_linter::rules
