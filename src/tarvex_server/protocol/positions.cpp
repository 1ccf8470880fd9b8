#include "tarvex_server/protocol/positions.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace tarvex_server::protocol {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_boundary(std::string_view text, std::uint32_t offset) {
  return offset == 0 || offset >= text.size() || !is_continuation(text[offset]);
}

// The UTF-8 length of the character that starts with this byte.
std::uint32_t utf8_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0x80) return 1;
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  return byte >= 0xC0 ? 2 : 1;
}

std::uint32_t utf16_length(std::uint32_t utf8) { return utf8 == 4 ? 2 : 1; }

// The number of line starts at or before the offset: a 1-based line number.
std::uint32_t line_of(std::span<const std::uint32_t> starts, std::uint32_t offset) {
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, offset) - starts.begin());
}

std::uint32_t text_length(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

// The start and end of the 1-based `line`, before its LF.
std::pair<std::uint32_t, std::uint32_t> line_bounds(std::string_view text, std::span<const std::uint32_t> starts,
                                                    std::uint32_t line) {
  const std::uint32_t from = starts[line - 1];
  const std::uint32_t to = line < starts.size() ? starts[line] - 1 : text_length(text);
  return std::pair{from, std::max(from, to)};
}

// What an empty span on the 1-based `line` shows: that line, or the line before when its own is empty.
std::pair<std::uint32_t, std::uint32_t> shown_line(std::string_view text, std::span<const std::uint32_t> starts,
                                                   std::uint32_t line) {
  auto [from, to] = line_bounds(text, starts, line);
  if (line > 1 && from == to) std::tie(from, to) = line_bounds(text, starts, line - 1);
  return {from, to};
}

}  // namespace

std::uint32_t Positions::offset(std::uint32_t line, std::uint32_t character) const {
  return offset_in(text_, lines_->line_starts(), line, character);
}

std::uint32_t offset_in(std::string_view text, std::span<const std::uint32_t> starts, std::uint32_t line,
                        std::uint32_t character) {
  const std::uint64_t n = std::uint64_t{line} + 1;
  if (n > starts.size()) return text_length(text);
  const std::uint32_t start = starts[n - 1];
  std::uint32_t end = n < starts.size() ? starts[n] - 1 : text_length(text);
  end = std::max(end, start);
  if (end > text.size() || !is_boundary(text, start) || !is_boundary(text, end)) return start;
  if (start < end && text[end - 1] == '\r') --end;
  std::uint32_t units = 0;
  std::uint32_t at = start;
  while (at < end) {
    if (units >= character) return at;
    const std::uint32_t length = std::min(utf8_length(text[at]), end - at);
    units += utf16_length(length);
    at += length;
  }
  return end;
}

Utf16Range Positions::range(std::uint32_t start, std::uint32_t end) const {
  return {lines_->utf16_position(text_, start), lines_->utf16_position(text_, end)};
}

Utf16Range Positions::diagnostic_range(std::uint32_t start, std::uint32_t end) const {
  if (start != end) return range(start, end);
  const auto starts = lines_->line_starts();
  const std::uint32_t line = std::max<std::uint32_t>(1, line_of(starts, std::min(start, text_length(text_))));
  const auto [from, to] = shown_line(text_, starts, line);
  return range(from, to);
}

Utf16Position RangeCursor::position(std::uint32_t offset) {
  const Utf16Position at = view_.lines().utf16_position(view_.text(), offset, line_);
  line_ = at.line;
  return at;
}

Utf16Range RangeCursor::range(std::uint32_t start, std::uint32_t end) {
  const Utf16Position from = position(start);
  return {from, position(end)};
}

Utf16Range RangeCursor::diagnostic_range(std::uint32_t start, std::uint32_t end) {
  if (start != end) return range(start, end);
  line_ = view_.lines().line_from(std::min(start, text_length(view_.text())), line_);
  const auto [from, to] = shown_line(view_.text(), view_.lines().line_starts(), line_ + 1);
  return range(from, to);
}

Utf16Range RangeCursor::error_range(std::uint32_t start, std::uint32_t end) {
  if (start != end) return range(start, end);
  const std::uint32_t at = std::min(start, text_length(view_.text()));
  line_ = view_.lines().line_from(at, line_);
  const std::uint32_t line_end = line_bounds(view_.text(), view_.lines().line_starts(), line_ + 1).second;
  return range(at, std::max(at, line_end));
}

Utf16Position PositionWalker::position(std::uint32_t offset) {
  const std::string_view text = view_.text();
  std::uint32_t at = std::min(offset, text_length(text));
  while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
  const auto starts = view_.lines().line_starts();
  const std::uint32_t line = std::max<std::uint32_t>(1, line_of(starts, at));
  if (line != line_ || at < last_) {
    line_ = line;
    line_start_ = last_ = starts[line - 1];
    column_ = 0;
  }
  if (is_boundary(text, last_) && is_boundary(text, at)) {
    for (std::uint32_t walk = last_; walk < at;) {
      const std::uint32_t length = std::min(utf8_length(text[walk]), at - walk);
      column_ += utf16_length(length);
      walk += length;
    }
  }
  last_ = at;
  const bool after_cr = at > line_start_ && text[at - 1] == '\r';
  return {line - 1, column_ - (after_cr ? 1 : 0)};
}

}  // namespace tarvex_server::protocol
