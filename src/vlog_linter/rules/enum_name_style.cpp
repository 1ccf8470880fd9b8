#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace enum_name_style {

constexpr OptionSpec Options[] = {{
    .name = "style_regex",
    .kind = OptionKind::Pattern,
    .default_text = "[a-z][a-z_0-9]*(_t|_e)",
    .description = "the pattern an enum typedef's whole name must match",
}};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, EnumNameStyle, "style_regex", "is not lower_snake_case ending in `_e` or `_t`");
  for (const ast::Item& item : context.items()) {
    const auto* alias = item.get_if<ast::Typedef>();
    if (alias && alias->ty.enum_type()) style.judge("enum", alias->name, findings);
  }
}

}  // namespace enum_name_style

const Rule EnumNameStyle{
    .name = "enum-name-style",
    .summary = "name enum typedefs in lower_snake_case ending in _e or _t",
    .severity = Severity::Style,
    .doc = R"(In `state current;` nothing shows that the first word is a type. A suffix does, and it leaves the plain
word free for the variable: `state_e state;`.

The name of every `typedef enum` in a file, design unit, package or class is judged against `style_regex`, which must
match **the whole name**. A typedef inside a subroutine or a procedural block, a typedef of another typedef, escaped
names and names that a macro supplies are left alone. There is no fix, because the type may be used in other files.)",
    .default_on = true,
    .options = enum_name_style::Options,
    .check = enum_name_style::check,
};

}  // namespace vlog_linter::rules
