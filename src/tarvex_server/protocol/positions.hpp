// Editors name places by a 0-based line and a column in UTF-16 code units; the server works on byte offsets into
// the UTF-8 text. Only a line feed ends a line, and a CR right before an offset never counts in its column.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tarvex_server/protocol/answers.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::protocol {

using vlog_parser::Utf16Position;

struct Utf16Range {
  Utf16Position start;
  Utf16Position end;

  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

inline Range to_protocol(const Utf16Range& range) { return protocol::range(range.start, range.end); }

// The offset of an editor position in a text whose line starts are given: 0, then the offset after each LF.
std::uint32_t offset_in(std::string_view text, std::span<const std::uint32_t> starts, std::uint32_t line,
                        std::uint32_t character);

// A view of one document's text and its line index.
class Positions {
 public:
  Positions(std::string_view text, const vlog_parser::LineIndex& lines) : text_(text), lines_(&lines) {}

  // A column past its line lands at the line's end, before CR LF; a line past the last gives the text's length.
  std::uint32_t offset(std::uint32_t line, std::uint32_t character) const;
  std::uint32_t offset(Utf16Position position) const { return offset(position.line, position.character); }
  Utf16Range range(std::uint32_t start, std::uint32_t end) const;
  // An empty span is widened to its line, or to the line before when its own is empty.
  Utf16Range diagnostic_range(std::uint32_t start, std::uint32_t end) const;

  std::string_view text() const { return text_; }
  const vlog_parser::LineIndex& lines() const { return *lines_; }

 private:
  std::string_view text_;
  const vlog_parser::LineIndex* lines_;
};

// The ranges of many spans of one text, each as `Positions` gives it; spans that arrive mostly in increasing order,
// as a document's findings do, find their lines a step or two from those of the span before.
class RangeCursor {
 public:
  explicit RangeCursor(Positions view) : view_(view) {}

  Utf16Range range(std::uint32_t start, std::uint32_t end);
  Utf16Range diagnostic_range(std::uint32_t start, std::uint32_t end);
  // A parse error is where the other programs say it is: an empty span reaches from there to the end of its line,
  // and stays empty at the end of a line, the end of the text included.
  Utf16Range error_range(std::uint32_t start, std::uint32_t end);

 private:
  Utf16Position position(std::uint32_t offset);

  Positions view_;
  std::uint32_t line_ = 0;  // 0-based, of the last offset converted
};

// Converts many offsets of one text; offsets that arrive in increasing order on one line cost one pass over it.
class PositionWalker {
 public:
  explicit PositionWalker(Positions view) : view_(view) {}

  Utf16Position position(std::uint32_t offset);

 private:
  Positions view_;
  std::uint32_t line_ = 0;  // 1-based; 0 before the first conversion
  std::uint32_t line_start_ = 0;
  std::uint32_t last_ = 0;
  std::uint32_t column_ = 0;
};

}  // namespace tarvex_server::protocol
