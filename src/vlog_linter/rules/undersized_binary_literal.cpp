#include <fmt/core.h>

#include "vlog_linter/literal.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace undersized_binary_literal {

// A wider literal is no clearer for being written out.
constexpr std::uint32_t WidestPadded = 256;

void check(const LintContext& context, Findings& findings) {
  for (const auto& [token, number] : context.sized_literals()) {
    if (number.base != 'b') continue;
    const std::string digits = number.packed_digits();
    // `32'b0` and `8'bz` already say what every bit is.
    if (digits.size() >= number.size || (digits.size() == 1 && digits != "1")) continue;

    std::vector<Edit> fix;
    if (number.size <= WidestPadded) {
      const char padding = literal::is_unknown_digit(digits.front()) ? digits.front() : '0';
      fix = {Edit::insert(context.tokens().end_of(*token) - number.digits.size(),
                          std::string(number.size - digits.size(), padding))};
    }
    findings.report(context.tokens().range_of(*token),
                    fmt::format("binary literal `{}` writes {} of its {} bits", context.tokens().text(*token),
                                digits.size(), number.size),
                    std::move(fix));
  }
}

}  // namespace undersized_binary_literal

const Rule UndersizedBinaryLiteral{
    .name = "undersized-binary-literal",
    .summary = "write every bit of a sized binary literal",
    .severity = Severity::Warning,
    .doc = R"(A binary literal is written to show each bit. When digits are missing, one was probably lost in
typing, or the author took `4'b1` for all ones; the language pads it to `4'b0001`.

The rule reports a sized binary literal with fewer digits than its size. **A single `0`, `x`, `z` or `?` is
accepted**, since it says what every bit is, and other bases are not judged.

The fix writes out the padding that the language applies anyway, so it is safe: the value stays the same, also when
it was a mistake. It is not offered above 256 bits.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = undersized_binary_literal::check,
};

}  // namespace vlog_linter::rules
