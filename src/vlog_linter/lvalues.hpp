// What an assignment writes.
#pragma once

#include <cstdint>

#include "base/function_ref.hpp"
#include "vlog_linter/syntax.hpp"

namespace vlog_linter {

enum class Extent : std::uint8_t { Whole, Part };

// Each identifier that a left-hand side writes: in `{a, b[3].f}` all of `a` and a part of `b`.
void lvalue_targets(const ast::Expr& lhs, base::FunctionRef<void(const ast::Expr& ident, Extent)> callback);

// The operand of `++` or `--`, before or after it; null for any other expression.
const ast::Expr* increment_target(const ast::Expr& expr);

}  // namespace vlog_linter
