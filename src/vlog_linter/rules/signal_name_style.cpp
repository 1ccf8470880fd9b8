#include "vlog_linter/decls.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace signal_name_style {

constexpr OptionSpec Options[] = {
    {.name = "style_regex",
     .kind = OptionKind::Pattern,
     .default_text = "[a-z_0-9]+",
     .description = "the pattern a signal's whole name must match"},
};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, SignalNameStyle, "style_regex", "is not lower_snake_case");
  walk_signal_decls(
      context, [&](const SignalDecl& decl) { style.judge(decl.is_port ? "port" : "signal", decl.name, findings); });
}

}  // namespace signal_name_style

const Rule SignalNameStyle{
    .name = "signal-name-style",
    .summary = "name signals in lower_snake_case",
    .severity = Severity::Style,
    .doc = R"(When signals are in lower case and constants are not, an expression shows at a glance which of its
operands can change, and nobody has to remember how a name was capitalised.

The name of every port, net and variable of a module, interface or program must match `style_regex` **as a whole**,
also inside generate blocks; by default that is lower-case letters, digits and underscores. A port that is declared
again as a net is judged at both places. Variables of packages, classes, subroutines and procedural blocks are left
alone, and so are escaped names and names that a macro supplies. There is no fix, since a rename reaches beyond the
line.)",
    .options = signal_name_style::Options,
    .check = signal_name_style::check,
};

}  // namespace vlog_linter::rules
