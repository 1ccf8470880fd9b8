#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vlog_parser {

// As users see it: both 1-based, the column in bytes.
struct LineCol {
  std::uint32_t line = 0;
  std::uint32_t col = 0;

  friend bool operator==(const LineCol&, const LineCol&) = default;
};

// As editors count: both 0-based, the character in UTF-16 code units.
struct Utf16Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;

  friend bool operator==(const Utf16Position&, const Utf16Position&) = default;
};

// Maps the offsets of one text to positions. Only a line feed ends a line; an offset past the end means the end.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // With the line starts of that text already found, as a token list holds them.
  LineIndex(std::string_view text, std::vector<std::uint32_t> line_starts);

  LineCol line_col(std::uint32_t offset) const;
  // `text` is the one that the index was built from.
  Utf16Position utf16_position(std::string_view text, std::uint32_t offset) const;
  // The same, its line looked for from the 0-based line `near` on when the offset lies past that line's start: a
  // walk over offsets in increasing order, as sorted findings give them, steps a line or two instead of bisecting
  // the whole text for each.
  Utf16Position utf16_position(std::string_view text, std::uint32_t offset, std::uint32_t near) const;
  // The 0-based line of an offset, looked for from `near` on in the same way.
  std::uint32_t line_from(std::uint32_t offset, std::uint32_t near) const;

  // 0, then the offset after each line feed.
  std::span<const std::uint32_t> line_starts() const { return line_starts_; }
  // Of the text that the index was built from.
  std::uint32_t len() const { return len_; }

 private:
  void mark_utf16_blocks(std::string_view text);
  // `offset` is on the 0-based `line` and within the text.
  Utf16Position utf16_position_on(std::string_view text, std::uint32_t offset, std::uint32_t line) const;
  std::uint32_t utf16_size_before(std::string_view text, std::uint32_t offset) const;

  std::vector<std::uint32_t> line_starts_;
  // The UTF-16 size of the text before each of its blocks, so that a position in a very long line needs no walk
  // from the line's start. Empty for an ASCII text.
  std::vector<std::uint32_t> utf16_marks_;
  std::uint32_t len_;
};

}  // namespace vlog_parser
