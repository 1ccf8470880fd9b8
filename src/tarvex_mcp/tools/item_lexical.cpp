#include "tarvex_mcp/tools/item_lexical.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "vlog_formatter/fence.hpp"

namespace tarvex_mcp::tools::item::lexical {
namespace {

Element of_comment(const vlog_parser::Comment& comment) {
  return {.text = comment.text, .range = comment.range, .line = comment.line, .comment = true};
}

bool starts_inside(const vlog_parser::TextRange& range, std::uint32_t start, std::uint32_t end) {
  return range.start >= start && range.start < end;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    at += base::decode_char(text.substr(at)).size;
  }
  return text.substr(0, at);
}

constexpr std::string_view WouldNotSurvive = "the edit would change how the code outside the item lexes (rule 1b";

std::string not_surviving(const Element& element) {
  return fmt::format("{}: {} would not survive as it is)", WouldNotSurvive, element.describe());
}

// Where two lists first differ, described by the old one's element; nothing when they are equal.
std::optional<std::string> first_difference(const std::vector<Element>& old_list,
                                            const std::vector<Element>& new_list) {
  const auto [old_at, new_at] = std::ranges::mismatch(old_list, new_list);
  if (old_at == old_list.end() && new_at == new_list.end()) return std::nullopt;
  if (old_at != old_list.end() && new_at != new_list.end()) return not_surviving(*old_at);
  if (!old_list.empty()) return not_surviving(old_list.back());
  if (!new_list.empty()) return not_surviving(new_list.front());
  return fmt::format("{})", WouldNotSurvive);
}

std::vector<std::string> markers(const vlog_parser::TokenList& tokens, std::uint32_t start, std::uint32_t end) {
  std::vector<std::string> found;
  for (const Element& element : elements(tokens)) {
    if (element.comment && starts_inside(element.range, start, end) && vlog_formatter::fence::fence_of(element.text)) {
      found.emplace_back(base::trim(element.text));
    }
  }
  return found;
}

}  // namespace

std::string Element::describe() const {
  return fmt::format("the {} `{}` at line {}", comment ? "comment" : "token", first_chars(text, 24), line);
}

std::uint32_t shifted(std::uint32_t offset, std::int64_t shift) {
  const std::int64_t moved = std::int64_t{offset} + shift;
  if (moved < 0) return 0;
  return moved > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(moved);
}

std::vector<Element> elements(const vlog_parser::TokenList& tokens) {
  std::vector<Element> out;
  for (const vlog_parser::Token& token : tokens) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) out.push_back(of_comment(comment));
    if (token.kind() != vlog_parser::TokenKind::Eof) {
      out.push_back({.text = tokens.text(token),
                     .range = tokens.range_of(token),
                     .line = tokens.line(token),
                     .kind = token.kind()});
    }
    if (const vlog_parser::Comment* trailing = tokens.trailing(token)) out.push_back(of_comment(*trailing));
  }
  return out;
}

Sides sides(const std::vector<Element>& elements, std::uint32_t start, std::uint32_t end, std::int64_t shift) {
  Sides out;
  for (const Element& element : elements) {
    if (element.range.start < start) {
      out.before.push_back(element);
    } else if (element.range.start >= end) {
      Element moved = element;
      moved.range = {shifted(element.range.start, shift), shifted(element.range.end, shift)};
      out.after.push_back(moved);
    } else if (element.range.end > end) {
      out.straddler = element;
      break;
    }
  }
  return out;
}

std::optional<std::string> outside_lexes_alike(const vlog_parser::TokenList& old_tokens,
                                               const vlog_parser::TokenList& new_tokens, std::uint32_t start,
                                               std::uint32_t end, std::uint32_t new_end) {
  const std::int64_t shift = std::int64_t{new_end} - std::int64_t{end};
  const Sides old_sides = sides(elements(old_tokens), start, end, shift);
  if (old_sides.straddler) return not_surviving(*old_sides.straddler);
  const Sides new_sides = sides(elements(new_tokens), start, new_end, 0);
  if (new_sides.straddler) {
    return fmt::format("{} would run past the text's end into the code after it (rule 1b)",
                       new_sides.straddler->describe());
  }
  if (auto differs = first_difference(old_sides.before, new_sides.before)) return differs;
  if (auto differs = first_difference(old_sides.after, new_sides.after)) return differs;
  for (const vlog_parser::Token& token : new_tokens) {
    if (starts_inside(new_tokens.range_of(token), start, new_end)) continue;
    std::vector<const vlog_parser::Comment*> comments;
    for (const vlog_parser::Comment& comment : new_tokens.leading(token)) comments.push_back(&comment);
    if (const vlog_parser::Comment* trailing = new_tokens.trailing(token)) comments.push_back(trailing);
    for (const vlog_parser::Comment* comment : comments) {
      if (starts_inside(comment->range, start, new_end)) {
        return fmt::format(
            "the comment at line {} of the text would belong to the code after it, not to the item (rule 1b); put "
            "the comment before the item or on its last line",
            comment->line);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> same_fences(const vlog_parser::TokenList& old_tokens,
                                       const vlog_parser::TokenList& new_tokens, std::uint32_t start, std::uint32_t end,
                                       std::uint32_t new_end) {
  const std::vector<std::string> old_markers = markers(old_tokens, start, end);
  const std::vector<std::string> new_markers = markers(new_tokens, start, new_end);
  if (old_markers == new_markers) return std::nullopt;
  const bool removes = new_markers.size() < old_markers.size();
  const std::vector<std::string>& longer = removes ? old_markers : new_markers;
  const std::vector<std::string>& shorter = removes ? new_markers : old_markers;
  std::size_t at = 0;
  while (at < shorter.size() && shorter[at] == longer[at]) ++at;
  return fmt::format(
      "the edit would {} the fence marker `{}` (rule 7); `tarvex: off`/`on` fences are written by hand, not through "
      "these tools",
      removes ? "remove" : "add", longer[std::min(at, longer.size() - 1)]);
}

}  // namespace tarvex_mcp::tools::item::lexical
