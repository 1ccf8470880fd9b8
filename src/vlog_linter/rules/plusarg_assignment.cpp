#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace plusarg_assignment {

void check(const LintContext& context, Findings& findings) {
  for (const Token& token : context.rare_tokens()) {
    if (token.is(TokenKind::SystemIdent) && context.tokens().text(token) == "$test$plusargs") {
      findings.report(context.tokens().range_of(token),
                      "`$test$plusargs` matches by prefix; use `$value$plusargs` and read the value");
    }
  }
}

}  // namespace plusarg_assignment

const Rule PlusargAssignment{
    .name = "plusarg-assignment",
    .summary = "read a plusarg with `$value$plusargs`, not `$test$plusargs`",
    .severity = Severity::Warning,
    .doc = R"(`$test$plusargs("trace")` is true for every argument that begins with those letters: for `+trace`, for
`+trace_depth=4`, and for `+trace=0` too. `$value$plusargs("trace=%d", on)` matches up to the `=` and gives the value
that the user wrote.

Every use of `$test$plusargs` is reported, **except inside a macro's definition or arguments**. There is no fix,
since the replacement needs a variable and changes the simulator's command line.)",
    .default_on = true,
    .check = plusarg_assignment::check,
};

}  // namespace vlog_linter::rules
