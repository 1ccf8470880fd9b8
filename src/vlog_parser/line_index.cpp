#include "vlog_parser/line_index.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vlog_parser {
namespace {

std::uint32_t utf16_size(std::string_view text) {
  std::uint32_t units = 0;
  for (const char c : text) {
    const bool needs_surrogates = static_cast<unsigned char>(c) >= 0xF0;
    if (!base::is_continuation_byte(c)) units += needs_surrogates ? 2 : 1;
  }
  return units;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : line_starts_{0}, len_(text.size()), all_ascii_(base::is_all_ascii(text)) {
  for (std::size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', feed + 1)) {
    line_starts_.push_back(feed + 1);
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
  const std::uint32_t line = line_col(offset).line - 1;
  std::string_view before = text.substr(line_starts_[line], offset - line_starts_[line]);
  // Editors have no position between the two bytes of a CR LF.
  if (before.ends_with('\r')) before.remove_suffix(1);
  return {.line = line, .character = all_ascii_ ? static_cast<std::uint32_t>(before.size()) : utf16_size(before)};
}

}  // namespace vlog_parser
