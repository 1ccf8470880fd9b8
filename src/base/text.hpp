// Cutting texts apart, putting them together, and reading numbers. Pieces are views into the text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Empty pieces are kept, so there is always one more than there are separators.
std::vector<std::string_view> split(std::string_view text, char separator);
// The pieces between any of the separators that are not empty.
std::vector<std::string_view> split_words(std::string_view text, std::string_view separators);
// The lines of a settings file: without a byte order mark, and without their "\n" or "\r\n".
std::vector<std::string_view> file_lines(std::string_view text);

// Only ASCII letters have a case here.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Takes `prefix` off the text, if it is there.
constexpr bool consume_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

constexpr bool consume_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

// `split`, one piece at a time: takes it off `rest`, which is absent after the last piece.
constexpr std::string_view take_piece(std::optional<std::string_view>& rest, std::string_view separator) {
  const std::size_t end = rest->find(separator);
  const std::string_view piece = rest->substr(0, end);
  rest = end == std::string_view::npos ? std::nullopt : std::optional(rest->substr(end + separator.size()));
  return piece;
}

template <class Range>
std::string join(const Range& pieces, std::string_view separator) {
  std::string text;
  for (std::string_view before; const auto& piece : pieces) text.append(std::exchange(before, separator)).append(piece);
  return text;
}

// The first `cap` pieces joined by `separator`, then, when there are more, `before_more` and how many: a list of
// names in a message that stays short however many there are. `join_first(names, 2, ", ", " and ")` of five names
// gives "a, b and 3 more".
std::string join_first(std::span<const std::string> pieces, std::size_t cap, std::string_view separator,
                       std::string_view before_more);

// An optional `+`, then digits and nothing else. None when the value does not fit.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, int radix = 10);
// The same in decimal, with `-` as a sign too.
std::optional<std::int64_t> parse_signed(std::string_view text);

// Text from outside quoted in a message or a log: whole when it is short, else its first `EchoedBytes` bytes cut at
// a character boundary, then "…" and its length, so that a five-megabyte name cannot make a five-megabyte answer.
inline constexpr std::size_t EchoedBytes = 100;
std::string echoed(std::string_view text);

}  // namespace base
