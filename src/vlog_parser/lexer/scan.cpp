#include "vlog_parser/lexer/scan.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace vlog_parser::scan {
namespace {

End end_of(std::string_view closer, std::string_view text, std::size_t from, std::string_view when_missing) {
  const std::size_t found = text.find(closer, from);
  if (found == std::string_view::npos) return base::fail(Failure{when_missing, text.size()});
  return found + closer.size();
}

bool is_one_of(char c, std::string_view lower_case) { return lower_case.contains(base::to_lower(c)); }

std::size_t skip_decimal(std::string_view text, std::size_t offset) {
  return skip_while(text, offset, [](char c) { return base::is_digit(c) || c == '_'; });
}

std::size_t skip_fraction(std::string_view text, std::size_t offset) {
  const bool has_fraction = byte_at(text, offset) == '.' && base::is_digit(byte_at(text, offset + 1));
  return has_fraction ? skip_decimal(text, offset + 1) : offset;
}

std::size_t skip_exponent(std::string_view text, std::size_t offset) {
  if (base::to_lower(byte_at(text, offset)) != 'e') return offset;
  const std::size_t digits = offset + (is_one_of(byte_at(text, offset + 1), "+-") ? 2 : 1);
  return base::is_digit(byte_at(text, digits)) ? skip_while(text, digits, base::is_digit) : offset;
}

// `'0`, `'1`, `'x`, `'z`
bool is_unbased(std::string_view text, std::size_t tick) {
  return is_one_of(byte_at(text, tick + 1), "01xz") && !base::is_word_char(byte_at(text, tick + 2));
}

}  // namespace

std::size_t line_end(std::string_view text, std::size_t offset) {
  return std::min(text.find('\n', offset), text.size());
}

End comment(std::string_view text, std::size_t start) {
  if (text[start + 1] == '/') return line_end(text, start);
  return end_of("*/", text, start + 2, "unterminated block comment");
}

End string_literal(std::string_view text, std::size_t start) {
  for (std::size_t offset = start + 1; offset < text.size(); ++offset) {
    if (text[offset] == '"') return offset + 1;
    if (text[offset] == '\\') ++offset;
  }
  return base::fail(Failure{"unterminated string literal", text.size()});
}

std::size_t escaped_identifier(std::string_view text, std::size_t start) {
  return skip_while(text, start, [](char c) { return !base::is_space(c) && c != '\f'; });
}

bool starts_attribute(std::string_view text, std::size_t offset) {
  return byte_at(text, offset + 1) == '*' && byte_at(text, skip_while(text, offset + 2, base::is_space)) != ')';
}

End attribute(std::string_view text, std::size_t start) {
  return end_of("*)", text, start + 2, "unterminated attribute (* ... *)");
}

std::size_t number(std::string_view text, std::size_t start) {
  const std::size_t end = skip_exponent(text, skip_fraction(text, skip_decimal(text, start)));
  if (base::is_letter(byte_at(text, end))) return skip_while(text, end, base::is_letter);  // `10ns`, `1step`

  const std::size_t tick = skip_while(text, end, base::is_blank);
  // In `q <= #1 '0;` the 1 is a delay, not a size.
  if (!starts_based_part(text, tick) || (tick > end && is_unbased(text, tick))) return end;
  // A faulty based part is reported when it is read again, as a token of its own.
  return based_part(text, tick).value_or(end);
}

bool starts_based_part(std::string_view text, std::size_t offset) {
  return byte_at(text, offset) == '\'' && is_one_of(byte_at(text, offset + 1), "bhd01osxz");
}

End based_part(std::string_view text, std::size_t start) {
  if (is_unbased(text, start)) return start + 2;

  const std::size_t radix = start + (base::to_lower(byte_at(text, start + 1)) == 's' ? 2 : 1);
  if (!is_one_of(byte_at(text, radix), "bhdo")) return base::fail(Failure{"expected number base after '", radix});
  if (byte_at(text, radix + 1) == '`') return radix + 1;  // the digits come from a macro

  const std::size_t digits = skip_while(text, radix + 1, base::is_blank);
  const std::size_t end =
      skip_while(text, digits, [](char c) { return base::is_alphanumeric(c) || c == '?' || c == '_'; });
  if (end == digits) return base::fail(Failure{"expected digits after number base", digits});
  return end;
}

}  // namespace vlog_parser::scan
