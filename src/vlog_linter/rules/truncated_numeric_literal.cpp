#include <algorithm>
#include <array>
#include <bit>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "vlog_linter/literal.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace truncated_numeric_literal {

constexpr std::size_t MaxDecimalDigits = 1000;

std::size_t decimal_bits(std::string_view digits) {
  // Least significant first. A word holds more than nine digits.
  std::array<std::uint32_t, MaxDecimalDigits / 9 + 1> words;
  std::size_t used = 0;
  for (const char digit : digits) {
    std::uint64_t carry = digit - '0';
    for (std::uint32_t& word : std::span(words).first(used)) {
      carry += std::uint64_t{word} * 10;
      word = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) words[used++] = static_cast<std::uint32_t>(carry);
  }
  return 32 * (used - 1) + std::bit_width(words[used - 1]);
}

// In a radix that is a power of two.
std::size_t digit_bits(std::string_view digits, int radix) {
  const std::size_t per_digit = std::countr_zero(static_cast<unsigned>(radix));
  if (!literal::is_unknown_digit(digits.front())) {
    return std::bit_width(*base::parse_unsigned(digits.substr(0, 1), radix)) + (digits.size() - 1) * per_digit;
  }
  // A leading `x` or `z` fills any width, so a run of them takes one bit.
  const auto rest =
      std::ranges::find_if(digits, [&](char digit) { return base::to_lower(digit) != base::to_lower(digits.front()); });
  return 1 + (digits.end() - rest) * per_digit;
}

// 0 for a literal that is not judged.
std::size_t bits_needed(const literal::SizedLiteral& number) {
  std::string digits = number.packed_digits();
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) return 0;
  if (number.base != 'd') return digit_bits(digits, number.radix());
  return digits.size() <= MaxDecimalDigits && std::ranges::all_of(digits, base::is_digit) ? decimal_bits(digits) : 0;
}

void check(const LintContext& context, Findings& findings) {
  for (const auto& [token, number] : context.sized_literals()) {
    const std::size_t bits = bits_needed(number);
    if (bits <= number.size) continue;
    findings.report(context.tokens().range_of(*token),
                    fmt::format("literal `{}` needs {} bits but is {} wide; the upper bits are lost",
                                context.tokens().text(*token), bits, number.size));
  }
}

}  // namespace truncated_numeric_literal

const Rule TruncatedNumericLiteral{
    .name = "truncated-numeric-literal",
    .summary = "keep a sized literal inside the width it declares",
    .severity = Severity::Warning,
    .doc = R"(`4'h1F` is 15 and `8'd256` is 0: the bits that do not fit the size are dropped without a word, and
the design quietly works with another constant than the one written.

The rule reports a sized literal whose value needs more bits than its size. **Leading zeros do not count**, and a
leading run of `x`, `z` or `?` counts as one bit, so `4'h0F` and `3'hx` are fine; whether the literal is signed
plays no part. One whose size or digits may come from a macro is left alone. There is no fix, since either the size
or the digits may be the mistake.)",
    .default_on = true,
    .check = truncated_numeric_literal::check,
};

}  // namespace vlog_linter::rules
