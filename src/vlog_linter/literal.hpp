// Numbers as they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.hpp"
#include "vlog_linter/syntax.hpp"

namespace vlog_linter::literal {

// `8'shF_F`
struct SizedLiteral {
  std::uint32_t size = 0;
  char base = 'd';          // `b`, `o`, `d` or `h`
  std::string_view digits;  // as written; never empty

  // Without the underscores, so it may be empty.
  std::string packed_digits() const;
  int radix() const;
};

// None unless the text has a size, a base and only digits of that base, `x`, `z`, `?` and `_`.
std::optional<SizedLiteral> parse(std::string_view text);

// `x`, `z` or `?`
constexpr bool is_unknown_digit(char digit) { return std::string_view("xXzZ?").contains(digit); }

struct SizedToken {
  const Token* token = nullptr;
  SizedLiteral number;
};

// Every sized literal among the tokens that has a width, and whose size and digits are surely its own. The rules
// take them from `LintContext::sized_literals`, which finds them once for all.
base::Rows<SizedToken> sized_literals(const TokenList& tokens);

using Wide = unsigned __int128;

// The value of a number in plain decimal digits, as the bound of a dimension mostly is.
std::optional<Wide> decimal_value(const ast::Expr& expr);

}  // namespace vlog_linter::literal
