#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_linter::rules {
namespace forbid_negative_array_dim {

// Looks through the arithmetic that computes a bound, and not into calls or selects, whose arguments may well be
// negative.
void report_negative_literals(const ast::Expr& expr, Findings& findings) {
  const auto* unary = expr.get_if<ast::Unary>();
  if (unary && unary->op == Sym::Minus && unary->operand->is<ast::Number>()) {
    findings.report(expr.range, "negative constant in a dimension");
  } else if (expr.is<ast::Unary, ast::Binary, ast::Conditional, ast::Paren>()) {
    ast::for_each_operand(expr, [&](const ast::Expr& operand) { report_negative_literals(operand, findings); });
  }
}

void check(const LintContext& context, Findings& findings) {
  walk_dims(context, [&](Packing, const ast::Dim& dim) {
    report_negative_literals(*dim.left, findings);
    if (dim.right) report_negative_literals(*dim.right, findings);
  });
}

}  // namespace forbid_negative_array_dim

const Rule ForbidNegativeArrayDim{
    .name = "forbid-negative-array-dim",
    .summary = "do not write a negative constant in a dimension",
    .severity = Severity::Warning,
    .doc = R"(`[-1:0]` is legal and two bits wide, but it is nearly always what is left of `[WIDTH-1:0]` after an
edit. Where it is meant, as in a fixed-point number, an unsigned index can never reach the negative part.

A minus sign **directly before a number** is reported anywhere in the bounds of a packed or unpacked dimension of a
declaration. A subtraction such as `N-1`, the arguments of a call and the selects in expressions are left alone.
There is no fix.)",
    .default_on = true,
    .check = forbid_negative_array_dim::check,
};

}  // namespace vlog_linter::rules
