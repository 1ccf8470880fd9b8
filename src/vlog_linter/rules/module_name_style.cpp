#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace module_name_style {

constexpr OptionSpec Options[] = {{
    .name = "style_regex",
    .kind = OptionKind::Pattern,
    .default_text = "[a-z][a-z_0-9]*",
    .description = "the pattern a module's whole name must match",
}};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, ModuleNameStyle, "style_regex", "is not lower_snake_case");
  for (const ast::Item& item : context.items()) {
    if (const auto* unit = item.get_if<ast::ModuleDecl>()) style.judge("module", unit->name, findings);
  }
}

}  // namespace module_name_style

const Rule ModuleNameStyle{
    .name = "module-name-style",
    .summary = "name modules in lower_snake_case",
    .severity = Severity::Style,
    .doc = R"(Module names become file names, netlist names and script arguments, and not every tool or file system
along that way tells upper case from lower. One spelling for all of them avoids the question.

Every module, **interface and program** is judged against `style_regex`, which must match the whole name. Escaped
names and names that a macro supplies are left alone. The rule is off by default, since cell libraries and generated
code have conventions of their own. There is no fix, because the module is instantiated elsewhere.)",
    .options = module_name_style::Options,
    .check = module_name_style::check,
};

}  // namespace vlog_linter::rules
