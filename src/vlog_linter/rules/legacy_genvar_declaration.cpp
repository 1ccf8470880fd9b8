#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace legacy_genvar_declaration {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    const auto* genvar = item.get_if<ast::Genvar>();
    if (!genvar) continue;
    for (const ast::Name& name : genvar->names) {
      findings.report(name.range, fmt::format("genvar `{0}` is declared outside a `for` header; write "
                                              "`for (genvar {0} = …)`",
                                              name.text));
    }
  }
}

}  // namespace legacy_genvar_declaration

const Rule LegacyGenvarDeclaration{
    .name = "legacy-genvar-declaration",
    .summary = "declare a genvar in the `for` header, not in a separate statement",
    .severity = Severity::Style,
    .doc = R"(A genvar has a value only inside its loop. Declared in the loop's header it is visible only there, and
two loops can never share one by accident; declared apart it takes up a name in the whole module.

Every name of a separate `genvar` declaration is reported, **whatever the file's extension**. Plain Verilog has no
other form, which is why the rule is off by default. There is no fix, since every loop that uses the name would have
to change.)",
    .check = legacy_genvar_declaration::check,
};

}  // namespace vlog_linter::rules
