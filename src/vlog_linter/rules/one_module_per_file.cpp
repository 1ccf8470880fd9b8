#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace one_module_per_file {

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  const ast::ModuleDecl* first = nullptr;
  for (const ast::Item& item : context.tree().items) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (!unit || unit->keyword != Kw::Module) continue;
    if (first) {
      findings.report(unit->name.range, fmt::format("module `{}` is the file's second declaration; `{}` is the first",
                                                    unit->name.text, first->name.text));
    } else {
      first = unit;
    }
  }
}

}  // namespace one_module_per_file

const Rule OneModulePerFile{
    .name = "one-module-per-file",
    .summary = "declare one module per file",
    .severity = Severity::Style,
    .doc = R"(A module that shares a file with another cannot be found by its name, nor be replaced or left out of a
build on its own. Cell libraries and generated netlists do it on purpose, so the rule is off by default.

Every `module` after the first **at the top level of the file** is reported. Interfaces, programs, packages and
nested modules do not count, and a file that does not parse cleanly is left alone. There is no fix, since it would
have to create files.)",
    .check = one_module_per_file::check,
};

}  // namespace vlog_linter::rules
