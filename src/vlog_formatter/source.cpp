#include "vlog_formatter/source.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/bytes.hpp"
#include "base/utf8.hpp"

namespace vlog_formatter {
namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// The white space after a line comment is not part of it, and may be any that Unicode knows.
std::string_view leading_white_space(std::string_view text) {
  return text.substr(0, text.size() - base::trim_start(text).size());
}

}  // namespace

Source::Source(std::string_view text)
    : text_(text), first_(text.starts_with(base::ByteOrderMark) ? base::ByteOrderMark.size() : 0) {}

std::string_view Source::line_break() const {
  const std::size_t line_feed = text_.find('\n');
  return line_feed != NotFound && text_.substr(0, line_feed).ends_with('\r') ? "\r\n" : "\n";
}

std::uint32_t Source::line_start(std::uint32_t offset) const {
  const std::size_t line_feed = text_.substr(0, offset).rfind('\n');
  return line_feed == NotFound ? first_ : line_feed + 1;
}

bool Source::is_first_on_line(std::uint32_t offset) const {
  offset = skip_blanks_back(offset);
  return offset <= first_ || text_[offset - 1] == '\n';
}

bool Source::is_last_on_line(std::uint32_t offset) const {
  return offset == size() || blank_lines_below(offset) > offset;
}

bool Source::has_blank_line_after(std::uint32_t offset) const {
  const std::string_view space = leading_white_space(text_.substr(offset));
  return space.find('\n') != space.rfind('\n');
}

std::uint32_t Source::blank_lines_above(std::uint32_t offset) const {
  const std::uint32_t after_text = skip_space_back(offset);
  if (after_text <= first_) return first_;
  const std::size_t line_feed = slice(after_text, offset).find('\n');
  return line_feed == NotFound ? offset : after_text + line_feed + 1;
}

std::uint32_t Source::blank_lines_below(std::uint32_t offset) const {
  const std::string_view space = leading_white_space(text_.substr(offset));
  if (offset + space.size() == size()) return size();
  const std::size_t line_feed = space.rfind('\n');
  return line_feed == NotFound ? offset : offset + line_feed + 1;
}

std::uint32_t Source::skip_blanks(std::uint32_t offset) const {
  while (offset < size() && base::is_blank(text_[offset])) ++offset;
  return offset;
}

// Asked of nearly every comment, most of which stand after an indentation of spaces: eight are passed at a time.
std::uint32_t Source::skip_blanks_back(std::uint32_t offset) const {
  constexpr std::uint64_t EightSpaces = 0x2020202020202020;
  while (offset >= 8 && base::load<std::uint64_t>(text_.data() + offset - 8) == EightSpaces) offset -= 8;
  while (offset > 0 && base::is_blank(text_[offset - 1])) --offset;
  return offset;
}

std::uint32_t Source::skip_space(std::uint32_t offset) const {
  while (offset < size() && base::is_space(text_[offset])) ++offset;
  return offset;
}

std::uint32_t Source::skip_space_back(std::uint32_t offset) const {
  while (offset > 0 && base::is_space(text_[offset - 1])) --offset;
  return offset;
}

std::uint32_t Source::next_token(std::uint32_t offset) const {
  while (true) {
    offset = skip_space(offset);
    const std::string_view comment = first_comment(text_.substr(offset));
    if (comment.empty()) return offset;
    offset += comment.size();
  }
}

std::uint32_t Source::line_tail(std::uint32_t offset) const {
  while (true) {
    const std::uint32_t start = skip_blanks(offset);
    const std::string_view comment = first_comment(text_.substr(start));
    if (comment.empty()) return offset;
    offset = start + base::trim_end(comment).size();
  }
}

std::optional<std::uint32_t> Source::eq_offset(std::uint32_t value_start) const {
  const std::uint32_t after = skip_space_back(value_start);
  return after > 0 && text_[after - 1] == '=' ? std::optional(after - 1) : std::nullopt;
}

std::string_view first_comment(std::string_view text) {
  if (starts_line_comment(text)) return text.substr(0, text.find('\n'));
  if (!starts_block_comment(text)) return {};
  const std::size_t closer = text.find("*/", 2);
  return closer == NotFound ? text : text.substr(0, closer + 2);
}

bool ends_its_line(std::string_view comment) {
  while (starts_block_comment(comment)) comment = base::trim_start(comment.substr(first_comment(comment).size()));
  return !comment.empty();
}

namespace {

// Passes what `text` begins with when scanning for strings: the escaped quote of a macro, a quote, an escaped byte, a
// comment, or one byte. In code a backslash escapes up to the next blank.
std::size_t string_scan_step(std::string_view text, bool& in_string) {
  constexpr std::string_view QuoteInMacro = "`\\`\"";
  if (text.starts_with(QuoteInMacro)) return QuoteInMacro.size();
  if (text.front() == '"') {
    in_string = !in_string;
    return 1;
  }
  if (in_string) return text.front() == '\\' ? 2 : 1;
  if (text.front() == '\\') return text.find_first_of(" \t\r\n");
  if (text.front() == '/') return std::max<std::size_t>(first_comment(text).size(), 1);
  return 1;
}

// The bytes that the scan for strings must look at: any other is passed by a step of one byte and changes nothing,
// in a string or outside one. A macro's whole body is scanned, mostly made of such bytes.
constexpr std::array<bool, 256> Notable = [] {
  std::array<bool, 256> notable{};
  for (const char c : std::string_view("`\"\\/\n")) notable[static_cast<unsigned char>(c)] = true;
  return notable;
}();

std::size_t plain_bytes(std::string_view text) {
  std::size_t size = 0;
  while (size < text.size() && !Notable[static_cast<unsigned char>(text[size])]) ++size;
  return size;
}

}  // namespace

bool crosses_line_inside_string(std::string_view text) {
  if (!text.contains('"')) return false;
  bool in_string = false;
  while (true) {
    text.remove_prefix(plain_bytes(text));
    if (text.empty()) return false;
    if (in_string && (text.starts_with('\n') || text.starts_with("\\\n"))) return true;
    text.remove_prefix(std::min(string_scan_step(text, in_string), text.size()));
  }
}

std::optional<std::size_t> unclosed_quote(std::string_view text) {
  if (!text.contains('"')) return std::nullopt;
  bool in_string = false;
  std::size_t quote = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    offset += plain_bytes(text.substr(offset));
    if (offset == text.size()) break;
    const bool was_in_string = in_string;
    const std::size_t step = string_scan_step(text.substr(offset), in_string);
    if (in_string && !was_in_string) quote = offset;
    offset += std::min(step, text.size() - offset);
  }
  return in_string ? std::optional(quote) : std::nullopt;
}

std::string_view take_line(std::string_view& text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  text.remove_prefix(std::min(line.size() + 1, text.size()));
  return line;
}

}  // namespace vlog_formatter
