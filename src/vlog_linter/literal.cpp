#include "vlog_linter/literal.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/ascii.hpp"
#include "base/text.hpp"

namespace vlog_linter::literal {
namespace {

std::string without_underscores(std::string_view text) {
  std::string rest(text);
  std::erase(rest, '_');
  return rest;
}

// The value of each digit. `x`, `z`, `?` and `_` stand below every radix, and any other byte above.
constexpr int Unknown = -1;
constexpr int NoDigit = 99;
constexpr auto DigitValues = [] {
  std::array<int, 256> values{};
  values.fill(NoDigit);
  for (int digit = 0; digit < 16; ++digit) {
    values[static_cast<unsigned char>("0123456789abcdef"[digit])] = digit;
    values[static_cast<unsigned char>("0123456789ABCDEF"[digit])] = digit;
  }
  for (const char other : std::string_view("xXzZ?_")) values[static_cast<unsigned char>(other)] = Unknown;
  return values;
}();

bool is_digit_in(int radix, char digit) { return DigitValues[static_cast<unsigned char>(digit)] < radix; }

// A decimal size, which may hold underscores.
std::optional<std::uint32_t> size_of(std::string_view text) {
  std::uint64_t size = 0;
  bool any = false;
  for (const char c : text) {
    if (c == '_') continue;
    if (!base::is_digit(c)) return std::nullopt;
    size = size * 10 + (c - '0');
    if (size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

}  // namespace

std::string SizedLiteral::packed_digits() const { return without_underscores(digits); }

int SizedLiteral::radix() const {
  switch (base) {
    case 'b':
      return 2;
    case 'o':
      return 8;
    case 'h':
      return 16;
    default:
      return 10;
  }
}

std::optional<SizedLiteral> parse(std::string_view text) {
  // A size is digits and underscores, so only a tick after them is worth finding: most numbers are unsized, and
  // have none.
  const std::size_t tick =
      std::ranges::find_if_not(text, [](char c) { return base::is_digit(c) || c == '_'; }) - text.begin();
  if (tick == text.size() || text[tick] != '\'') return std::nullopt;
  const std::optional<std::uint32_t> size = size_of(text.substr(0, tick));
  if (!size) return std::nullopt;

  std::string_view rest = text.substr(tick + 1);
  if (rest.starts_with('s') || rest.starts_with('S')) rest.remove_prefix(1);
  if (rest.size() < 2 || !std::string_view("bodh").contains(base::to_lower(rest[0]))) return std::nullopt;

  const SizedLiteral literal{*size, base::to_lower(rest[0]), rest.substr(1)};
  if (!std::ranges::all_of(literal.digits, [&](char c) { return is_digit_in(literal.radix(), c); }))
    return std::nullopt;
  return literal;
}

base::Rows<SizedToken> sized_literals(const TokenList& tokens) {
  base::Rows<SizedToken> found;
  // Through the tokens' own range, which a number's neighbours are in: the last token is the end, never a number.
  // The end is read once: the list that grows might otherwise, for all the compiler knows, move it.
  const Token* const first = tokens.begin();
  const Token* const end = tokens.end();
  for (const Token* token = first; token != end; ++token) {
    if (!token->is(TokenKind::Number)) continue;
    const std::optional<SizedLiteral> literal = parse(tokens.text(*token));
    if (!literal || literal->size == 0 || literal->digits.find_first_not_of('_') == std::string_view::npos) continue;
    // The lexer joins the delay and the value of `q <= #1 'hFF` into one token.
    if (token != first && (token[-1].is(Sym::Hash) || token[-1].is(Sym::HashHash))) continue;
    // A macro that touches the digits may go on with them.
    if (token[1].is_macro() && token[1].start() == tokens.end_of(*token)) continue;
    found.push_back({token, *literal});
  }
  return found;
}

std::optional<Wide> decimal_value(const ast::Expr& expr) {
  const auto number = expr.get_if<ast::Number>();
  if (!number) return std::nullopt;
  Wide value = 0;
  for (const char c : number->text) {
    if (c == '_') continue;
    if (!base::is_digit(c) || value > (~Wide{0} - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace vlog_linter::literal
