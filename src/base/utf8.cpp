#include "base/utf8.hpp"

#include <cstdint>

#include "base/ascii.hpp"
#include "base/bytes.hpp"

namespace base {
namespace {

constexpr std::uint64_t HighBits = 0x8080808080808080;

std::size_t ascii_prefix_size(std::string_view bytes) {
  std::size_t size = 0;
  // Sources are mostly ASCII, and a loop's own counting and testing costs as much as testing a word: four words go
  // together, and the word that ends the ASCII is then found among them.
  for (; bytes.size() - size >= 32; size += 32) {
    const char* at = bytes.data() + size;
    if ((load<std::uint64_t>(at) | load<std::uint64_t>(at + 8) | load<std::uint64_t>(at + 16) |
         load<std::uint64_t>(at + 24)) &
        HighBits)
      break;
  }
  for (; bytes.size() - size >= 8 && !(load<std::uint64_t>(bytes.data() + size) & HighBits); size += 8) {
  }
  while (size < bytes.size() && is_ascii(bytes[size])) ++size;
  return size;
}

}  // namespace

// Every comment line and most tokens are measured, so eight bytes are taken at a time: a continuation byte is one
// whose top bit is set and whose next bit is not.
std::size_t count_chars(std::string_view text) {
  constexpr std::uint64_t LowBits = 0x0101010101010101;
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const auto word = load<std::uint64_t>(text.data() + at);
    // One in the low bit of each continuation byte; the product adds them up in its top byte.
    const std::uint64_t continuations = ((word & ~(word << 1)) >> 7) & LowBits;
    count += 8 - static_cast<std::size_t>((continuations * LowBits) >> 56);
  }
  for (; at < text.size(); ++at) count += !is_continuation_byte(text[at]);
  return count;
}

DecodedChar decode_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return {lead, 1, true};
  if (lead < 0xC2 || lead > 0xF4) return {ReplacementChar, 1, false};

  const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The bounds of the second byte rule out overlong forms, surrogates and codes above U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t code = lead & (0x7FU >> size);
  for (std::size_t i = 1; i < size; ++i, low = 0x80, high = 0xBF) {
    const auto byte = static_cast<unsigned char>(i < text.size() ? text[i] : 0);
    if (byte < low || byte > high) return {ReplacementChar, i, false};
    code = code << 6 | (byte & 0x3FU);
  }
  return {code, size, true};
}

void append_char(std::string& text, char32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
    return;
  }
  int following = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
  text += static_cast<char>(0xFF80U >> following | code >> (6 * following));
  while (following-- > 0) text += static_cast<char>(0x80 | (code >> (6 * following) & 0x3F));
}

bool is_all_ascii(std::string_view bytes) { return ascii_prefix_size(bytes) == bytes.size(); }

bool is_valid_utf8(std::string_view bytes) {
  while (true) {
    bytes.remove_prefix(ascii_prefix_size(bytes));
    if (bytes.empty()) return true;
    const DecodedChar next = decode_char(bytes);
    if (!next.valid) return false;
    bytes.remove_prefix(next.size);
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    const DecodedChar next = decode_char(bytes);
    append_char(text, next.code);
    bytes.remove_prefix(next.size);
  }
  return text;
}

bool is_white_space(char32_t code) {
  if (code < 0x80) return code == ' ' || (code >= '\t' && code <= '\r');
  return code == 0x85 || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
         code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

// Nearly all the white space that is trimmed is ASCII, whose byte is its character and needs no decoding.

std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    if (is_ascii(text.front())) {
      if (!is_white_space(static_cast<unsigned char>(text.front()))) break;
      text.remove_prefix(1);
      continue;
    }
    const DecodedChar first = decode_char(text);
    if (!is_white_space(first.code)) break;
    text.remove_prefix(first.size);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    if (is_ascii(text.back())) {
      if (!is_white_space(static_cast<unsigned char>(text.back()))) break;
      text.remove_suffix(1);
      continue;
    }
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation_byte(text[start])) --start;
    const DecodedChar last = decode_char(text.substr(start));
    if (!is_white_space(last.code) || start + last.size != text.size()) break;
    text = text.substr(0, start);
  }
  return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = trim_start(text)).empty()) {
    std::size_t size = 0;
    while (size < text.size()) {
      const DecodedChar next = decode_char(text.substr(size));
      if (is_white_space(next.code)) break;
      size += next.size;
    }
    words.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return words;
}

}  // namespace base
