#include "base/text.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace base {
namespace {

template <class Number>
std::optional<Number> parse_whole(std::string_view text, int radix) {
  if (consume_prefix(text, "+") && text.starts_with('-')) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value, radix);
  if (error != std::errc{} || end != text.end()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t end = 0; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<std::string_view> file_lines(std::string_view text) {
  consume_prefix(text, ByteOrderMark);
  std::vector<std::string_view> lines = split(text, '\n');
  if (lines.back().empty()) lines.pop_back();
  for (std::string_view& line : lines) consume_suffix(line, "\r");
  return lines;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, to_lower, to_lower);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, int radix) {
  return parse_whole<std::uint64_t>(text, radix);
}

std::optional<std::int64_t> parse_signed(std::string_view text) { return parse_whole<std::int64_t>(text, 10); }

std::string join_first(std::span<const std::string> pieces, std::size_t cap, std::string_view separator,
                       std::string_view before_more) {
  std::string text = join(pieces.first(std::min(cap, pieces.size())), separator);
  if (pieces.size() > cap) text += fmt::format("{}{} more", before_more, pieces.size() - cap);
  return text;
}

std::string echoed(std::string_view text) {
  if (text.size() <= EchoedBytes) return std::string(text);
  std::size_t cut = EchoedBytes;
  while (cut > 0 && !is_char_boundary(text, cut)) --cut;
  return fmt::format("{}… ({} bytes)", text.substr(0, cut), text.size());
}

}  // namespace base
