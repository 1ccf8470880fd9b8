#include "tarvex_mcp/tools/item_span.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_mcp::tools::item::span {
namespace {

bool valid(std::string_view text, std::uint32_t a, std::uint32_t b) {
  return a <= b && b <= text.size() && base::is_char_boundary(text, a) && base::is_char_boundary(text, b);
}

bool white(std::string_view stretch) { return base::trim(stretch).empty(); }

bool spaces_and_tabs(std::string_view stretch) {
  return std::ranges::all_of(stretch, [](char c) { return c == ' ' || c == '\t'; });
}

// From pos up to the next line feed, or to the end of the text.
std::string_view rest_of_line(std::string_view text, std::uint32_t pos) {
  const std::size_t feed = text.find('\n', pos);
  return text.substr(pos, (feed == std::string_view::npos ? text.size() : feed) - pos);
}

// The offset after the line feed that ends pos's line, or the text's length.
std::uint32_t next_line(std::string_view text, std::uint32_t pos) {
  const std::size_t feed = text.find('\n', pos);
  return feed == std::string_view::npos ? static_cast<std::uint32_t>(text.size())
                                        : static_cast<std::uint32_t>(feed + 1);
}

// Whether code stands before `pos` on its line; block comments before it are not code.
bool code_before(std::string_view text, std::uint32_t pos) {
  std::string_view before = text.substr(line_start(text, pos), pos - line_start(text, pos));
  while (true) {
    before = base::trim_end(before);
    if (before.empty()) return false;
    if (!before.ends_with("*/")) return true;
    const std::size_t open = before.rfind("/*", before.size() - 2);
    if (open == std::string_view::npos) return true;
    before = before.substr(0, open);
  }
}

}  // namespace

std::uint32_t line_start(std::string_view text, std::uint32_t pos) {
  if (pos > text.size() || !base::is_char_boundary(text, pos)) return 0;
  const std::size_t feed = text.rfind('\n', pos == 0 ? 0 : pos - 1);
  if (pos == 0 || feed == std::string_view::npos) return 0;
  return static_cast<std::uint32_t>(feed + 1);
}

bool alone_before(std::string_view text, std::uint32_t pos) {
  if (pos > text.size() || !base::is_char_boundary(text, pos)) return false;
  const std::uint32_t start = line_start(text, pos);
  return spaces_and_tabs(text.substr(start, pos - start));
}

bool blank_line_before(std::string_view text, std::uint32_t pos) {
  if (pos == 0 || pos > text.size()) return false;
  const std::uint32_t start = line_start(text, pos - 1);
  if (start >= text.size() || !base::is_char_boundary(text, start)) return false;
  return white(rest_of_line(text, start));
}

std::uint32_t own_comments_start(std::string_view text, const vlog_parser::ast::Item& item) {
  std::uint32_t p = item.range.start;
  const vlog_parser::Comments comments = item.meta->leading_comments;
  for (std::size_t i = comments.size(); i-- > 0;) {
    const vlog_parser::Comment& comment = comments[i];
    if (!valid(text, comment.range.end, p)) break;
    const std::string_view gap = text.substr(comment.range.end, p - comment.range.end);
    if (!white(gap) || std::ranges::count(gap, '\n') >= 2) break;
    // `module m; // note` above the item: the note belongs to the code before it.
    if (!valid(text, comment.range.start, comment.range.end) || code_before(text, comment.range.start)) break;
    p = comment.range.start;
  }
  return p;
}

base::Result<Range> own_lines(std::string_view text, const vlog_parser::ast::Item& item) {
  const std::uint32_t a = own_comments_start(text, item);
  const std::uint32_t s = line_start(text, a);
  if (!valid(text, s, a) || !spaces_and_tabs(text.substr(s, a - s))) return base::fail(std::string(SharesALine));
  std::uint32_t e = item.range.end;
  if (const vlog_parser::Comment* trailing = item.meta->trailing_comment) e = std::max(e, trailing->range.end);
  if (e > text.size() || !base::is_char_boundary(text, e) || !white(rest_of_line(text, e))) {
    return base::fail(std::string(SharesALine));
  }
  return Range{s, next_line(text, e)};
}

std::uint32_t past_doubled_blank(std::string_view text, std::uint32_t start, std::uint32_t pos) {
  if (!blank_line_before(text, start)) return pos;
  if (pos >= text.size() || !base::is_char_boundary(text, pos)) return pos;
  if (!white(rest_of_line(text, pos))) return pos;
  return next_line(text, pos);
}

Range replace_region(std::string_view text, const vlog_parser::ast::Item& item, std::string_view replacement) {
  Range region{item.range.start, item.range.end};
  const auto lexed = vlog_parser::tokenize(replacement);
  if (!lexed || lexed->size() <= 1) return region;
  const vlog_parser::TokenStore& tokens = lexed->tokens;
  if (!lexed->leading(tokens.front()).empty()) region.first = own_comments_start(text, item);
  const vlog_parser::Token& last = tokens[tokens.size() - 2];
  if (lexed->leading(tokens.back()).empty() && lexed->trailing(last) != nullptr &&
      item.meta->trailing_comment != nullptr) {
    region.second = std::max(item.range.end, item.meta->trailing_comment->range.end);
  }
  return region;
}

}  // namespace tarvex_mcp::tools::item::span
