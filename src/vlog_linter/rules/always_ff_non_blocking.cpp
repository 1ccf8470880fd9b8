#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/lvalues.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace always_ff_non_blocking {

struct BlockingWrite {
  const ast::Expr* target;
  Sym op;
};

std::optional<BlockingWrite> blocking_write(const ast::Stmt& stmt) {
  if (const auto* assign = stmt.get_if<ast::Assign>(); assign && assign->op != Sym::LessEq) {
    return BlockingWrite{assign->lhs, assign->op};
  }
  const auto* step = stmt.get_if<ast::ExprStmt>();
  const ast::Expr* target = step ? increment_target(*step->expr) : nullptr;
  if (!target) return std::nullopt;
  const auto* prefix = step->expr->get_if<ast::Unary>();
  return BlockingWrite{target, prefix ? prefix->op : step->expr->as<ast::Postfix>().op};
}

bool writes_beyond(const ast::Expr& target, std::span<const std::string_view> locals) {
  bool found = false;
  lvalue_targets(target, [&](const ast::Expr& ident, Extent) {
    if (const auto name = plain_name(ident); name && !std::ranges::binary_search(locals, *name)) found = true;
  });
  return found;
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    const ast::Always* always = always_with(Kw::AlwaysFf, item);
    if (!always) continue;
    const std::vector<std::string_view> locals = block_locals(context, *always->stmt);
    for (const ast::Stmt& stmt : context.stmts_within(*always->stmt)) {
      if (const auto write = blocking_write(stmt); write && writes_beyond(*write->target, locals)) {
        findings.report(stmt.range,
                        fmt::format("blocking assignment `{}` in `always_ff`; use `<=`", spelling(write->op)));
      }
    }
  }
}

}  // namespace always_ff_non_blocking

const Rule AlwaysFfNonBlocking{
    .name = "always-ff-non-blocking",
    .summary = "assign with `<=` inside always_ff",
    .severity = Severity::Warning,
    .doc = R"(A blocking assignment changes a flip-flop at once, so another block on the same clock edge reads the
old or the new value depending on which of the two the simulator runs first. The hardware always sees the old one.

Every `=`, compound assignment, `++` and `--` that stands as a statement in an `always_ff` is reported.
**Temporaries that the block declares for itself are left alone**, and so are the header of a `for` loop and a
target that is a macro use. There is no fix: with `<=` the statements below would read another value.)",
    .default_on = true,
    .check = always_ff_non_blocking::check,
};

}  // namespace vlog_linter::rules
