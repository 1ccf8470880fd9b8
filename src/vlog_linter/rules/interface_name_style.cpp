#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace interface_name_style {

constexpr OptionSpec Options[] = {
    {.name = "style_regex",
     .kind = OptionKind::Pattern,
     .default_text = "[a-z_0-9]+(_if)",
     .description = "the pattern an interface's whole name must match"},
};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, InterfaceNameStyle, "style_regex", "is not lower_snake_case ending in `_if`");
  for (const ast::Item& item : context.items()) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (unit && unit->keyword == Kw::Interface) style.judge("interface", unit->name, findings);
  }
}

}  // namespace interface_name_style

const Rule InterfaceNameStyle{
    .name = "interface-name-style",
    .summary = "name interfaces in lower_snake_case ending in _if",
    .severity = Severity::Style,
    .doc = R"(An interface is instantiated just like a module, and stands in a port list just like a type. Only its
name can tell a reader which of the three it is.

The name of every `interface` must match `style_regex` **as a whole**; by default that is lower_snake_case ending
in `_if`. An `interface class` is a class and is not judged, nor is an escaped name or one that a macro supplies.
There is no fix, since other files use the name.)",
    .default_on = true,
    .options = interface_name_style::Options,
    .check = interface_name_style::check,
};

}  // namespace vlog_linter::rules
