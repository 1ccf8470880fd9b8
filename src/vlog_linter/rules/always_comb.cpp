#include <algorithm>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace always_comb {

// An `always_comb` must run through without letting time pass.
bool may_suspend(const LintContext& context, const ast::Stmt& body) {
  return std::ranges::any_of(context.stmts_within(body), [](const ast::Stmt& stmt) {
    const auto* assign = stmt.get_if<ast::Assign>();
    return stmt.is<ast::Timed, ast::Wait, ast::WaitFork, ast::Fork>() || (assign && assign->timing);
  });
}

// The body under `@*` or `@(*)`, or null.
const ast::Stmt* body_under_star(const ast::Stmt& stmt) {
  const auto* timed = stmt.get_if<ast::Timed>();
  const auto* events = timed ? timed->control.get_if<ast::SensList>() : nullptr;
  return events && events->is<ast::SensStar>() ? timed->body : nullptr;
}

bool holds_attribute(const LintContext& context, TextRange range) {
  return std::ranges::any_of(tokens_in(context, range),
                             [](const Token& token) { return token.is(TokenKind::Attribute); });
}

std::vector<Edit> fix(const LintContext& context, TextRange header) {
  const std::string extension = context.extension();
  if (extension == "v" || extension == "vh") return {};
  if (holds_attribute(context, header) || overlaps_comment(context, header)) return {};
  return {{header, spaced_after(context.text(), header.end) ? Text("always_comb") : Text("always_comb ")}};
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    const ast::Always* always = always_with(Kw::Always, item);
    const ast::Stmt* body = always ? body_under_star(*always->stmt) : nullptr;
    if (!body || may_suspend(context, *body)) continue;
    const TextRange header{first_token(context, item.range).start(),
                           context.tokens().end_of(*token_before(context, body->range.start))};
    findings.report(header, "`always @*` block; write `always_comb`", fix(context, header));
  }
}

}  // namespace always_comb

const Rule AlwaysComb{
    .name = "always-comb",
    .summary = "write `always_comb` instead of `always @*`",
    .severity = Severity::Style,
    .doc = R"(`always_comb` tells every tool that the block is meant to be combinational, so a latch or a second
driver becomes an error. It also wakes up for signals that are read only inside a called function, which
`always @*` misses.

Every `always @*` and `always @(*)` is reported, unless its body holds a delay, an event control, a `wait` or a
`fork` and so could not be an `always_comb`. An explicit sensitivity list is left alone.

The fix rewrites the header. It is **unsafe** because `always_comb` also runs once at time zero, is sensitive to
more, and forbids other writers of its variables. It is not offered in `.v` and `.vh` files, where the keyword may
not exist, nor when it would delete a comment or an attribute.)",
    .default_on = true,
    .fix = Applicability::Unsafe,
    .check = always_comb::check,
};

}  // namespace vlog_linter::rules
