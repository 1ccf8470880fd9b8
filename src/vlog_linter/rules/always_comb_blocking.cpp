#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace always_comb_blocking {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    const ast::Always* always = always_with(Kw::AlwaysComb, item);
    if (!always) continue;
    for (const ast::Stmt& stmt : context.stmts_within(*always->stmt)) {
      if (const auto* assign = stmt.get_if<ast::Assign>(); assign && assign->op == Sym::LessEq) {
        findings.report(stmt.range, "non-blocking assignment `<=` in `always_comb`; use `=`");
      }
    }
  }
}

}  // namespace always_comb_blocking

const Rule AlwaysCombBlocking{
    .name = "always-comb-blocking",
    .summary = "assign with `=` inside always_comb",
    .severity = Severity::Warning,
    .doc = R"(A non-blocking assignment takes effect only after the block has finished, so the statements below it
still read the old value. Synthesis builds the logic as if `=` had been written, and the simulation no longer shows
what the hardware does.

Every assignment with `<=` inside an `always_comb` is reported, however deeply it is nested. `always @*` and
`always_latch` are left alone, and so is the comparison `<=`. There is no fix: changing the operator changes what
the later statements read.)",
    .default_on = true,
    .check = always_comb_blocking::check,
};

}  // namespace vlog_linter::rules
