// Classes of single bytes. Unlike <cctype> they ignore the locale and take any char.
#pragma once

namespace base {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_letter(char c) { return is_lower(c) || is_upper(c); }
constexpr bool is_alphanumeric(char c) { return is_letter(c) || is_digit(c); }
constexpr bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// A space or a tab.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What separates Verilog tokens: a blank or a line break.
constexpr bool is_space(char c) { return is_blank(c) || c == '\n' || c == '\r'; }

// What may follow the first character of a Verilog identifier.
constexpr bool is_word_char(char c) { return is_alphanumeric(c) || c == '_' || c == '$'; }

}  // namespace base
