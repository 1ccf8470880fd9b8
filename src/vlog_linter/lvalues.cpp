#include "vlog_linter/lvalues.hpp"

namespace vlog_linter {
namespace {

void walk_targets(const ast::Expr& expr, Extent extent, base::FunctionRef<void(const ast::Expr&, Extent)> callback) {
  const auto walk_all = [&](ast::List<ast::ExprItem> items) {
    for (const ast::ExprItem& item : items) walk_targets(*item.expr, extent, callback);
  };
  if (expr.is<ast::Ident>()) {
    callback(expr, extent);
  } else if (const auto* index = expr.get_if<ast::Index>()) {
    walk_targets(*index->base, Extent::Part, callback);
  } else if (const auto* select = expr.get_if<ast::PartSelect>()) {
    walk_targets(*select->base, Extent::Part, callback);
  } else if (const auto* member = expr.get_if<ast::Member>()) {
    walk_targets(*member->base, Extent::Part, callback);
  } else if (const auto* concat = expr.get_if<ast::Concat>()) {
    walk_all(concat->items);
  } else if (const auto* stream = expr.get_if<ast::Stream>()) {
    walk_all(stream->items);
  } else if (const auto* ranged = expr.get_if<ast::StreamWith>()) {
    walk_targets(*ranged->operand, Extent::Part, callback);
  } else if (const auto* pattern = expr.get_if<ast::Pattern>()) {
    for (const ast::PatternItem& item : pattern->items) walk_targets(*item.value, extent, callback);
  } else if (const auto* paren = expr.get_if<ast::Paren>()) {
    walk_targets(*paren->inner, extent, callback);
  } else if (const auto* cast = expr.get_if<ast::Cast>()) {
    walk_targets(*cast->operand, extent, callback);
  }
}

bool is_increment(Sym op) { return op == Sym::PlusPlus || op == Sym::MinusMinus; }

}  // namespace

void lvalue_targets(const ast::Expr& lhs, base::FunctionRef<void(const ast::Expr&, Extent)> callback) {
  walk_targets(lhs, Extent::Whole, callback);
}

const ast::Expr* increment_target(const ast::Expr& expr) {
  if (const auto* prefix = expr.get_if<ast::Unary>(); prefix && is_increment(prefix->op)) return prefix->operand;
  if (const auto* postfix = expr.get_if<ast::Postfix>(); postfix && is_increment(postfix->op)) return postfix->operand;
  return nullptr;
}

}  // namespace vlog_linter
