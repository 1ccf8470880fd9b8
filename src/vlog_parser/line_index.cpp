#include "vlog_parser/line_index.hpp"

#include <algorithm>
#include <utility>

#include "base/utf8.hpp"

namespace vlog_parser {
namespace {

constexpr std::uint32_t BlockSize = 64;

std::uint32_t utf16_size(std::string_view text) {
  std::uint32_t units = 0;
  for (const char c : text) {
    const bool needs_surrogates = static_cast<unsigned char>(c) >= 0xF0;
    if (!base::is_continuation_byte(c)) units += needs_surrogates ? 2 : 1;
  }
  return units;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : line_starts_{0}, len_(text.size()) {
  for (std::size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', feed + 1)) {
    line_starts_.push_back(feed + 1);
  }
  mark_utf16_blocks(text);
}

LineIndex::LineIndex(std::string_view text, std::vector<std::uint32_t> line_starts)
    : line_starts_(std::move(line_starts)), len_(text.size()) {
  mark_utf16_blocks(text);
}

void LineIndex::mark_utf16_blocks(std::string_view text) {
  if (base::is_all_ascii(text)) return;
  utf16_marks_.push_back(0);
  for (; text.size() >= BlockSize; text.remove_prefix(BlockSize)) {
    utf16_marks_.push_back(utf16_marks_.back() + utf16_size(text.substr(0, BlockSize)));
  }
}

LineCol LineIndex::line_col(std::uint32_t offset) const {
  offset = std::min(offset, len_);
  const auto next_line = std::ranges::upper_bound(line_starts_, offset);
  return {.line = static_cast<std::uint32_t>(next_line - line_starts_.begin()), .col = offset - next_line[-1] + 1};
}

Utf16Position LineIndex::utf16_position(std::string_view text, std::uint32_t offset) const {
  offset = std::min(offset, len_);
  while (offset > 0 && !base::is_char_boundary(text, offset)) --offset;
  return utf16_position_on(text, offset, line_col(offset).line - 1);
}

Utf16Position LineIndex::utf16_position(std::string_view text, std::uint32_t offset, std::uint32_t near) const {
  offset = std::min(offset, len_);
  while (offset > 0 && !base::is_char_boundary(text, offset)) --offset;
  return utf16_position_on(text, offset, line_from(offset, near));
}

std::uint32_t LineIndex::line_from(std::uint32_t offset, std::uint32_t near) const {
  offset = std::min(offset, len_);
  if (near >= line_starts_.size() || line_starts_[near] > offset) return line_col(offset).line - 1;
  // A few steps find the next lines; a far one is bisected for among the lines that follow.
  constexpr std::uint32_t Steps = 4;
  const auto size = static_cast<std::uint32_t>(line_starts_.size());
  for (std::uint32_t step = 0; step < Steps; ++step, ++near) {
    if (near + 1 == size || line_starts_[near + 1] > offset) return near;
  }
  const auto after = std::upper_bound(line_starts_.begin() + near, line_starts_.end(), offset);
  return static_cast<std::uint32_t>(after - line_starts_.begin()) - 1;
}

Utf16Position LineIndex::utf16_position_on(std::string_view text, std::uint32_t offset, std::uint32_t line) const {
  // Editors have no position between the two bytes of a CR LF.
  if (text.substr(0, offset).ends_with('\r')) --offset;
  return {.line = line, .character = utf16_size_before(text, offset) - utf16_size_before(text, line_starts_[line])};
}

std::uint32_t LineIndex::utf16_size_before(std::string_view text, std::uint32_t offset) const {
  if (utf16_marks_.empty()) return offset;
  const std::uint32_t into_block = offset % BlockSize;
  return utf16_marks_[offset / BlockSize] + utf16_size(text.substr(offset - into_block, into_block));
}

}  // namespace vlog_parser
