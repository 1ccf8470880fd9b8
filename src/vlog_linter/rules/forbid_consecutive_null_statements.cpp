#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace forbid_consecutive_null_statements {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Stmt& stmt : context.stmts()) {
    if (!stmt.is<ast::Empty>()) continue;
    if (const Token* previous = token_before(context, stmt.range.start); previous && previous->is(Sym::Semi)) {
      findings.report(stmt.range, "consecutive null statement; remove the `;`", {Edit::remove(stmt.range)});
    }
  }
}

}  // namespace forbid_consecutive_null_statements

const Rule ForbidConsecutiveNullStatements{
    .name = "forbid-consecutive-null-statements",
    .summary = "remove the extra `;`",
    .severity = Severity::Style,
    .doc = R"(The second `;` of `x = 1;;` is a statement of its own that does nothing. It is harmless until the line
becomes the body of an `if` with an `else`, which then no longer compiles.

A null statement is reported when **the token before it is a `;`**. So `if (a) ;`, `begin ; end`, `end;` and the
header `for (;;)` are left alone. The fix deletes the extra `;` and is safe, because a statement that follows another
is never the body of anything.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = forbid_consecutive_null_statements::check,
};

}  // namespace vlog_linter::rules
