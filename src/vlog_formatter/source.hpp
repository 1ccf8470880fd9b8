// The few questions that formatting asks of the source text itself, not of its tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vlog_formatter {

class Source {
 public:
  explicit Source(std::string_view text);

  std::string_view text() const { return text_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(text_.size()); }
  std::string_view slice(std::uint32_t from, std::uint32_t to) const { return text_.substr(from, to - from); }
  bool has_at(std::uint32_t offset, char c) const { return offset < size() && text_[offset] == c; }

  // Empty when there is none. It belongs to no line.
  std::string_view byte_order_mark() const { return text_.substr(0, first_); }
  // CR LF when the first line ends so, else LF.
  std::string_view line_break() const;

  std::uint32_t line_start(std::uint32_t offset) const;
  // Only blanks stand before it on its line.
  bool is_first_on_line(std::uint32_t offset) const;
  // Only white space follows on its line.
  bool is_last_on_line(std::uint32_t offset) const;
  bool has_blank_line_after(std::uint32_t offset) const;
  // The start of the blank lines directly above the line of `offset`, which is first on that line.
  std::uint32_t blank_lines_above(std::uint32_t offset) const;
  // The end of its line and of the blank lines below; `offset` itself when it is not last on its line.
  std::uint32_t blank_lines_below(std::uint32_t offset) const;

  std::uint32_t skip_blanks(std::uint32_t offset) const;
  std::uint32_t skip_blanks_back(std::uint32_t offset) const;
  std::uint32_t skip_space(std::uint32_t offset) const;
  std::uint32_t skip_space_back(std::uint32_t offset) const;
  // Past white space and comments.
  std::uint32_t next_token(std::uint32_t offset) const;
  // Past the comments that follow the end of a token on its line.
  std::uint32_t line_tail(std::uint32_t offset) const;
  // The `=` that only white space separates from a value.
  std::optional<std::uint32_t> eq_offset(std::uint32_t value_start) const;

 private:
  std::string_view text_;
  std::uint32_t first_;  // past the byte order mark
};

// Whether `text` begins with the marker of a `//` or a `/*` comment. Asked of every comment, so the two bytes are
// compared where they stand: a comparison of texts would be a call in the larger functions that ask.
constexpr bool starts_line_comment(std::string_view text) {
  return text.size() >= 2 && text[0] == '/' && text[1] == '/';
}
constexpr bool starts_block_comment(std::string_view text) {
  return text.size() >= 2 && text[0] == '/' && text[1] == '*';
}

// The comment that `text` begins with; empty when it begins with none.
std::string_view first_comment(std::string_view text);

// Whether the last of the comments that were joined into this one is a `//` comment.
bool ends_its_line(std::string_view comment);

// Such a text cannot be indented anew without changing the string.
bool crosses_line_inside_string(std::string_view text);
// The `"` of a string that is still open at the end of `text`.
std::optional<std::size_t> unclosed_quote(std::string_view text);

// Removes the first line and its line feed from `text`, and returns that line.
std::string_view take_line(std::string_view& text);

}  // namespace vlog_formatter
