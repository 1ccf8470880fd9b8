// Where the longer tokens end. Each scan takes the offset of a token's first byte and gives the offset after its last.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.hpp"

namespace vlog_parser::scan {

struct Failure {
  std::string_view message;
  std::size_t offset = 0;
};

using End = base::Result<std::size_t, Failure>;

// A NUL past the end, which no rule accepts.
inline char byte_at(std::string_view text, std::size_t offset) { return offset < text.size() ? text[offset] : '\0'; }

template <class Test>
std::size_t skip_while(std::string_view text, std::size_t offset, Test test) {
  while (offset < text.size() && test(text[offset])) ++offset;
  return offset;
}

constexpr bool opens_bracket(char c) { return c == '(' || c == '[' || c == '{'; }
constexpr bool closes_bracket(char c) { return c == ')' || c == ']' || c == '}'; }

// The offset of the next line feed, or the end of the text.
std::size_t line_end(std::string_view text, std::size_t offset);

inline bool starts_comment(std::string_view text, std::size_t offset) {
  return byte_at(text, offset) == '/' && (byte_at(text, offset + 1) == '/' || byte_at(text, offset + 1) == '*');
}
// A line comment ends before its line feed.
End comment(std::string_view text, std::size_t start);

End string_literal(std::string_view text, std::size_t start);
std::size_t escaped_identifier(std::string_view text, std::size_t start);

// Passes the string or comment that starts at `offset`, or else one byte.
inline End step(std::string_view text, std::size_t offset) {
  if (text[offset] == '"') return string_literal(text, offset);
  if (starts_comment(text, offset)) return comment(text, offset);
  return offset + 1;
}

// Not at the `(*)` of an event control.
bool starts_attribute(std::string_view text, std::size_t offset);
End attribute(std::string_view text, std::size_t start);

// From a digit. The blanks of `8 'h FF` are inside it.
std::size_t number(std::string_view text, std::size_t start);
// At the apostrophe of `'hFF` or `'0`, but not at that of a cast or a pattern.
bool starts_based_part(std::string_view text, std::size_t offset);
End based_part(std::string_view text, std::size_t start);

// Asked at a backtick. What is no directive is a macro use.
bool starts_directive(std::string_view text, std::size_t offset);
// With its continuation lines and any white space at its end, but without the comments that trail its first line.
std::size_t directive(std::string_view text, std::size_t start);
// With its arguments when their `(` touches the name.
End macro_use(std::string_view text, std::size_t start);

}  // namespace vlog_parser::scan
