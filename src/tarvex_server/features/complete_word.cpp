#include "tarvex_server/features/complete_word.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "tarvex_server/features/complete_site.hpp"

namespace tarvex_server::features::completion::word {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of identifier characters that ends at `end`.
std::size_t segment_start(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && is_ident_char(text[start - 1])) --start;
  return start;
}

// `p::q::` before the anchor; none when the path is abandoned.
std::optional<Spine> scoped_path(std::string_view text, std::size_t anchor) {
  std::vector<std::string_view> segments;
  std::size_t end = anchor - 2;
  if (end == 0) return std::nullopt;
  while (true) {
    const std::size_t start = segment_start(text, end);
    if (start == end || is_digit(text[start])) return std::nullopt;
    segments.push_back(text.substr(start, end - start));
    if (start >= 2 && text.substr(start - 2, 2) == "::") {
      end = start - 2;
      continue;
    }
    break;
  }
  std::ranges::reverse(segments);
  Spine spine;
  for (const std::string_view segment : segments) {
    if (!spine.head.empty()) spine.head += "::";
    spine.head += segment;
  }
  return spine;
}

// `a.b[i].c.` before the anchor; none when the path is abandoned.
std::optional<Spine> dotted_path(std::string_view text, std::size_t anchor) {
  std::vector<std::string_view> segments;
  std::size_t end = anchor - 1;  // at the dot
  while (true) {
    while (end > 0 && text[end - 1] == ']') {
      std::size_t depth = 0;
      std::size_t at = end;
      do {
        --at;
        if (text[at] == ']') ++depth;
        if (text[at] == '[') --depth;
      } while (depth > 0 && at > 0);
      if (depth > 0) return std::nullopt;
      end = at;
    }
    const std::size_t start = segment_start(text, end);
    if (start == end || is_digit(text[start])) return std::nullopt;
    segments.push_back(text.substr(start, end - start));
    if (start > 0 && text[start - 1] == '.') {
      end = start - 1;
      continue;
    }
    if (start > 0 && text[start - 1] == ':') return std::nullopt;
    break;
  }
  std::ranges::reverse(segments);
  Spine spine{.head = std::string(segments.front())};
  for (std::size_t at = 1; at < segments.size(); ++at) spine.segments.emplace_back(segments[at]);
  return spine;
}

}  // namespace

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '$';
}

Word at(std::string_view text, std::uint32_t caret) {
  Word word;
  word.start = static_cast<std::uint32_t>(segment_start(text, caret));
  word.prefix = std::string(text.substr(word.start, caret - word.start));
  word.after_backtick = word.start > 0 && text[word.start - 1] == '`';
  if (word.after_backtick) return word;

  const std::uint32_t anchor = word.anchor();
  const std::size_t feed = anchor == 0 ? std::string_view::npos : text.rfind('\n', anchor - 1);
  const std::string_view head = text.substr(feed == std::string_view::npos ? 0 : feed + 1,
                                            anchor - (feed == std::string_view::npos ? 0 : feed + 1));
  word.blank_head = site::line_head_is_blank(text, word.start);
  std::string joined;
  for (const std::string_view piece : base::split_at_white_space(head)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  word.after_else = joined == "end else" || joined == "else" || joined == "end";

  if (anchor >= 2 && text.substr(anchor - 2, 2) == "::") {
    word.access = Access::Scoped;
    word.spine = scoped_path(text, anchor);
  } else if (anchor >= 1 && text[anchor - 1] == '.') {
    word.access = Access::Dotted;
    word.spine = dotted_path(text, anchor);
  }
  return word;
}

}  // namespace tarvex_server::features::completion::word
