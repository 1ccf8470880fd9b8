#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace suggest_parentheses {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Expr& expr : context.exprs()) {
    const auto* outer = expr.get_if<ast::Conditional>();
    if (!outer || !outer->then_expr->is<ast::Conditional>()) continue;
    const TextRange inner = outer->then_expr->range;
    const std::string_view last = context.tokens().text(*token_before(context, inner.end));
    findings.report(inner, "conditional in the true-clause of another conditional; parenthesize it",
                    {Edit::insert(inner.start, "("), Edit::insert(inner.end, fmt::format("{})", gap_after(last)))});
  }
}

}  // namespace suggest_parentheses

const Rule SuggestParentheses{
    .name = "suggest-parentheses",
    .summary = "parenthesize a conditional written in the true-clause of another",
    .severity = Severity::Style,
    .doc = R"(In `a ? b ? c : d : e` the reader has to count question marks and colons to see which belong together.
Written as `a ? (b ? c : d) : e` it can be read at a glance.

Only a conditional **between the `?` and the `:`** of another is reported. A chain in the false clause, as in
`a ? b : c ? d : e`, reads like a list of cases and is left alone. The fix adds the parentheses and is safe, since
they spell out the grouping that the language already gives.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = suggest_parentheses::check,
};

}  // namespace vlog_linter::rules
