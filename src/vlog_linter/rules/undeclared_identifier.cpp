#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace undeclared_identifier {

bool declares_a_unit(const LintContext& context) {
  return std::ranges::any_of(context.scoped_items(), [](ScopedItem each) {
    return each.item->is<ast::ModuleDecl, ast::PackageDecl, ast::ClassDecl>();
  });
}

// The file's own words are read before the other files are asked, and its includers only once a name is left:
// an oracle may take its answers for granted and check each of them afterwards. Whatever the parser could not read
// may declare the name, so a file with any parse error is left alone.
void check(const LintContext& context, Findings& findings) {
  if (!context.oracle() || !context.parsed_without_errors() || !declares_a_unit(context)) return;
  const vlog_semantic::Semantics& model = context.semantics();
  std::optional<bool> included;
  for (const vlog_semantic::Reference& reference : model.references) {
    if (!reference.resolution.is_unresolved() || reference.range.empty()) continue;
    if (reference.scope == vlog_semantic::RootScope || !model.symbols_named(reference.name).empty()) continue;
    if (std::ranges::binary_search(context.raw_words(), reference.name)) continue;
    if (context.oracle()->mentioned_elsewhere(reference.name)) continue;
    // A class file that a package includes sees what the package imports.
    if (!included) included = context.oracle()->included_after_unknown_import();
    if (*included) return;
    findings.report(reference.range, fmt::format("`{}` is declared nowhere in the project", reference.name));
  }
}

}  // namespace undeclared_identifier

const Rule UndeclaredIdentifier{
    .name = "undeclared-identifier",
    .summary = "use a name something declares",
    .severity = Severity::Error,
    .doc = R"(A misspelt name is a compile error at best. In a port connection or on the left of an `assign` it is
worse: it quietly declares a new net, one bit wide. Such implicit nets are reported too.

A name is reported only when **nothing else could account for it**: no scope of its file declares it, no macro or
directive of the file holds it, and no other file of the project so much as writes it. The rule keeps silent without
the project, in a file with a parse error or without a unit, and wherever an `` `include ``, a macro, a
wildcard import or a base class may supply the name. That includes a file that another file of the project includes
after a wildcard import of a package that the project does not declare. There is no fix.)",
    .needs_workspace = true,
    .from_other_files = {.includes = true},
    .check = undeclared_identifier::check,
};

}  // namespace vlog_linter::rules
