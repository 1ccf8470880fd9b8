#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_parser/defines.hpp"

namespace vlog_linter::rules {
namespace macro_name_style {

constexpr OptionSpec Options[] = {
    {.name = "style_regex",
     .kind = OptionKind::Pattern,
     .default_text = "[A-Z_0-9]+",
     .description = "the pattern a macro's whole name must match"},
};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, MacroNameStyle, "style_regex", "is not ALL_CAPS");
  for (const vlog_parser::Define& define : vlog_parser::collect_defines(context.tokens()).entries) {
    if (define.kind == vlog_parser::DefineKind::Define)
      style.judge("macro", {define.name, define.name_range}, findings);
  }
}

}  // namespace macro_name_style

const Rule MacroNameStyle{
    .name = "macro-name-style",
    .summary = "name macros in ALL_CAPS",
    .severity = Severity::Style,
    .doc = R"(A macro obeys no scope and stays defined for every file that is compiled after it. Capitals make a
use stand out from the code around it, and from the compiler's own directives.

The name in every `` `define `` must match `style_regex` **as a whole**; by default that is capitals, digits and
underscores. Uses of a macro, `` `undef `` and formal arguments are not judged, so a library's macros cause no
findings in the files that use them. There is no fix, since other files use the name.)",
    .default_on = true,
    .options = macro_name_style::Options,
    .check = macro_name_style::check,
};

}  // namespace vlog_linter::rules
