#include <algorithm>

#include "base/utf8.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace unused_import {

// The whole lines of the declaration, provided they hold nothing else.
std::vector<Edit> delete_lines(const LintContext& context, TextRange declaration) {
  const auto line_of = [&](std::uint32_t offset) {
    return context.line_ranges()[context.lines().line_col(offset).line - 1];
  };
  const std::string_view text = context.text();
  const TextRange before{line_of(declaration.start).start, declaration.start};
  const TextRange after{declaration.end, line_of(declaration.end).end};
  if (!base::trim(before.slice(text)).empty() || !base::trim(after.slice(text)).empty()) return {};
  if (overlaps_comment(context, declaration)) return {};
  return {Edit::remove({before.start, after.end < text.size() ? after.end + 1 : after.end})};
}

void check(const LintContext& context, Findings& findings) {
  const auto items = context.scoped_items();
  if (std::ranges::none_of(items, [](ScopedItem each) { return each.item->is<ast::Import>(); })) return;

  for (const auto& [paths, range] : vlog_semantic::imports::unused_imports(
           context.tree().items, context.semantics(), context.tokens(), OracleExports(context.oracle()))) {
    findings.report(range, naming::alternatives(paths, "and") + " is imported but nothing in this scope uses it",
                    delete_lines(context, range));
  }
}

}  // namespace unused_import

const Rule UnusedImport{
    .name = "unused-import",
    .summary = "delete an import nothing uses",
    .severity = Severity::Style,
    .doc = R"(An import that nothing uses still ties the file to the package: it must be compiled first, and each of
its names may one day collide with another.

A declaration is reported when **none** of its paths is used. Words in text that is kept unparsed, such as a
`specify` block or the parameters of a class type, count as uses, and so does a name that nothing else explains,
which may come from a wildcard import of another file's package. An import that an `export` passes on is used, and so
is every import of a file that declares no design unit, package or class, since such a file is written to be included.
The rule keeps silent in a scope that holds a macro use, an `` `ifdef `` or an `` `include ``, or that imports a
package which the run cannot see or sees twice. Imports in a header, a subroutine or a generate block are left alone.

The fix deletes the declaration's lines and is safe. It is withheld when a comment lies inside the declaration, or
when its lines hold a comment or other code.)",
    .from_other_files = {.exports = true},
    .fix = Applicability::Safe,
    .check = unused_import::check,
};

}  // namespace vlog_linter::rules
