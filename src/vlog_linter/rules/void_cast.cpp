#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace void_cast {

constexpr std::string_view ForbiddenCalls[] = {"uvm_hdl_read", "randomize"};

constexpr OptionSpec Options[] = {
    {.name = "forbidden_calls",
     .kind = OptionKind::StringList,
     .default_list = ForbiddenCalls,
     .description = "calls whose result must be checked, so a `void'` cast of one is a bug"},
};

// Without parentheses and `with` clauses.
const ast::Expr* core_of(const ast::Expr* expr) {
  if (const auto* paren = expr->get_if<ast::Paren>()) return core_of(paren->inner);
  if (const auto* with = expr->get_if<ast::WithExpr>()) return core_of(with->base);
  if (const auto* with = expr->get_if<ast::WithConstraints>()) return core_of(with->base);
  return expr;
}

// A call may be written without parentheses, as in `void'(q.pop_front)`.
std::optional<std::string_view> called_name(const ast::Expr& expr) {
  const ast::Expr& callee = expr.is<ast::Call>() ? *expr.as<ast::Call>().callee : expr;
  if (const auto ident = callee.get_if<ast::Ident>()) return ident->name;
  if (const auto* member = callee.get_if<ast::Member>()) return member->name.text;
  if (const auto* scoped = callee.get_if<ast::Scoped>()) return scoped->name.text;
  return std::nullopt;
}

void check(const LintContext& context, Findings& findings) {
  const std::vector<std::string_view> forbidden = context.option_list(VoidCast, "forbidden_calls");
  for (const ast::Expr& expr : context.exprs()) {
    const auto* cast = expr.get_if<ast::Cast>();
    if (!cast || cast->braced || plain_name(*cast->target) != "void") continue;
    const ast::Expr& operand = *core_of(cast->operand);
    const std::optional<std::string_view> name = called_name(operand);
    if (name && std::ranges::count(forbidden, *name) > 0) {
      findings.report(expr.range, fmt::format("result of `{}` must be checked; do not cast it to `void`", *name));
    } else if (!name && !operand.is<ast::Call, ast::Verbatim, ast::ErrorText>()) {
      findings.report(expr.range, "`void'` cast of something that is not a call");
    }
  }
}

}  // namespace void_cast

const Rule VoidCast{
    .name = "void-cast",
    .summary = "cast to `void` only what a call returns",
    .severity = Severity::Warning,
    .doc = R"(`void'(...)` says that a function is called for its effect and that its result does not matter. For
some functions it always does: after a failed `randomize` the test goes on with the old values, and nothing says
so.

The rule reports a cast to `void` of a call whose name is one of `forbidden_calls`, whatever object or scope it is
called on and with or without a `with` clause. It also reports a cast of **something that cannot be a call**, such
as a literal, a select or a sum. A bare name is accepted, since a call needs no parentheses. An empty
`forbidden_calls` turns off only the first check. There is no fix: what to do on a failure is the author's
choice.)",
    .default_on = true,
    .options = void_cast::Options,
    .check = void_cast::check,
};

}  // namespace vlog_linter::rules
