// UTF-8 and the Unicode white-space set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t ReplacementChar = 0xFFFD;

struct DecodedChar {
  char32_t code;     // ReplacementChar when not valid
  std::size_t size;  // in bytes, at least 1
  bool valid;
};

constexpr bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether `text` can be cut at `offset`.
constexpr bool is_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() || (offset < text.size() && !is_continuation_byte(text[offset]));
}

// The first character of a text that is not empty. Overlong forms and surrogates are not valid.
DecodedChar decode_char(std::string_view text);
void append_char(std::string& text, char32_t code);

bool is_all_ascii(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The bytes with each invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The number of Unicode scalar values in a valid text.
std::size_t count_chars(std::string_view text);

bool is_white_space(char32_t code);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);
// The runs of other characters, none of them empty.
std::vector<std::string_view> split_at_white_space(std::string_view text);

}  // namespace base
