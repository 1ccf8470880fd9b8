#include "vlog_refactor/ports/list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace vlog_refactor::ports::list {

namespace {

using vlog_parser::Sym;
using vlog_parser::TokenKind;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The size of the white-space character at the offset, or 0.
std::size_t white_space_at(std::string_view text, std::size_t offset) {
  const unsigned char c = static_cast<unsigned char>(text[offset]);
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  const base::DecodedChar decoded = base::decode_char(text.substr(offset));
  return decoded.valid && base::is_white_space(decoded.code) ? decoded.size : 0;
}

std::size_t first_token_at(std::span<const Token> tokens, std::uint32_t offset) {
  std::size_t index = 0;
  while (index < tokens.size() && tokens[index].start() < offset) ++index;
  return index;
}

enum class Stop : std::uint8_t { PortList, Semicolon };

// The header scan both searches share: `#` groups are skipped, and an `import ... ;` of the header is no end.
Found scan_header(std::span<const Token> tokens, std::uint32_t offset, Stop stop) {
  for (std::size_t index = first_token_at(tokens, offset); index < tokens.size();) {
    const Token& token = tokens[index];
    if (token.is(TokenKind::Eof)) break;
    if (token.is(Sym::Hash)) {
      const Skipped group = skip_group(tokens, index + 1);
      if (!group.found) break;
      index = group.index;
      continue;
    }
    if (token.is(vlog_parser::Kw::Import)) {
      while (index < tokens.size() && !tokens[index].is(Sym::Semi) && !tokens[index].is(TokenKind::Eof)) ++index;
      if (index < tokens.size() && tokens[index].is(Sym::Semi)) ++index;
      continue;
    }
    if (token.is(Sym::LParen) && stop == Stop::PortList) {
      return skip_group(tokens, index).found ? Found{true, token.start()} : Found{};
    }
    if (token.is(Sym::Semi)) return stop == Stop::Semicolon ? Found{true, token.start()} : Found{};
    ++index;
  }
  return {};
}

std::uint32_t line_start(std::string_view text, std::uint32_t offset) {
  const std::size_t feed = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  return offset == 0 || feed == std::string_view::npos ? 0 : static_cast<std::uint32_t>(feed + 1);
}

}  // namespace

Skipped skip_group(std::span<const Token> tokens, std::size_t index) {
  if (index >= tokens.size() || !tokens[index].is(Sym::LParen)) return {false, tokens.size()};
  std::size_t depth = 0;
  for (; index < tokens.size() && !tokens[index].is(TokenKind::Eof); ++index) {
    if (tokens[index].is(Sym::LParen)) ++depth;
    if (tokens[index].is(Sym::RParen) && --depth == 0) return {true, index + 1};
  }
  return {false, index};
}

Found port_list_open(std::span<const Token> tokens, std::uint32_t offset) {
  return scan_header(tokens, offset, Stop::PortList);
}

Found header_semicolon(std::span<const Token> tokens, std::uint32_t offset) {
  return scan_header(tokens, offset, Stop::Semicolon);
}

Found conn_list_open(std::string_view text, std::uint32_t instance_end, bool has_elements, std::uint32_t first_start) {
  if (has_elements) {
    const std::size_t open = text.rfind('(', first_start == 0 ? 0 : first_start - 1);
    if (first_start == 0 || open == std::string_view::npos) return {};
    return {true, static_cast<std::uint32_t>(open)};
  }
  if (instance_end == 0) return {};
  const std::size_t close = text.rfind(')', std::min<std::size_t>(instance_end, text.size()) - 1);
  if (close == std::string_view::npos || close == 0) return {};
  const std::size_t open = text.rfind('(', close - 1);
  if (open == std::string_view::npos) return {};
  return {true, static_cast<std::uint32_t>(open)};
}

CommaAt comma_after(std::string_view text, std::uint32_t offset) {
  std::size_t at = offset;
  while (at < text.size()) {
    if (const std::size_t white = white_space_at(text, at)) {
      at += white;
    } else if (text.substr(at).starts_with("//")) {
      const std::size_t feed = text.find('\n', at);
      at = feed == std::string_view::npos ? text.size() : feed;
    } else if (text.substr(at).starts_with("/*")) {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) return {false, static_cast<std::uint32_t>(at)};
      at = close + 2;
    } else {
      return {text[at] == ',', static_cast<std::uint32_t>(at)};
    }
  }
  return {false, static_cast<std::uint32_t>(text.size())};
}

LineEnd after_same_line_comments(std::string_view text, std::uint32_t offset) {
  std::size_t end = offset;
  while (true) {
    std::size_t at = end;
    while (at < text.size() && is_blank(text[at])) ++at;
    if (text.substr(at).starts_with("//")) {
      const std::size_t feed = text.find('\n', at);
      return {static_cast<std::uint32_t>(feed == std::string_view::npos ? text.size() : feed), true};
    }
    if (!text.substr(at).starts_with("/*")) break;
    const std::size_t close = text.find("*/", at + 2);
    if (close == std::string_view::npos || text.substr(at, close - at).contains('\n')) break;
    end = close + 2;
  }
  return {static_cast<std::uint32_t>(end), false};
}

std::string line_indent(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) return {};
  const std::uint32_t start = line_start(text, offset);
  const std::string_view before = text.substr(start, offset - start);
  for (const char c : before) {
    if (!is_blank(c)) return {};
  }
  return std::string(before);
}

TextRange whole_line(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size()) return range;
  const std::uint32_t start = line_start(text, range.start);
  for (std::uint32_t at = start; at < range.start; ++at) {
    if (!is_blank(text[at])) return range;
  }
  std::uint32_t end = range.end;
  while (end < text.size() && text[end] != '\n') {
    const char c = text[end];
    if (c != ' ' && c != '\t' && c != '\r') return range;
    ++end;
  }
  if (end < text.size()) ++end;
  return {start, end};
}

std::vector<TextRange> connection_spans(const ast::Instance& instance) {
  return elem_spans(ast::List<ast::ListElem<ast::Connection>>(instance.connections),
                    [](const ast::Connection& connection) { return connection.range; });
}

bool has_wildcard(const ast::Instance& instance) {
  if (instance.ordered) return false;
  for (const ast::Connection& connection : ast::parsed(instance.connections)) {
    if (connection.is_wildcard()) return true;
  }
  return false;
}

bool connects(const ast::Instance& instance, std::string_view port) {
  if (instance.ordered) return false;
  for (const ast::Connection& connection : ast::parsed(instance.connections)) {
    if (connection.name.text == port) return true;
  }
  return false;
}

std::vector<TextEdit> append_to_list(std::string_view text, Found open, std::span<const TextRange> spans,
                                     std::string_view element) {
  const std::string_view eol = line_break(text);
  if (spans.empty()) {
    if (!open.found) return {};
    const std::size_t close = text.find(')', open.offset);
    const std::uint32_t at = close == std::string_view::npos ? open.offset + 1 : static_cast<std::uint32_t>(close);
    return {TextEdit{{at, at}, std::string(element)}};
  }
  const TextRange last = spans.back();
  TextRange gap;
  bool known_gap = true;
  if (spans.size() >= 2) {
    gap = {spans[spans.size() - 2].end, last.start};
  } else if (open.found) {
    gap = {open.offset, last.start};
  } else {
    known_gap = false;
  }
  const bool valid = known_gap && gap.start <= gap.end && gap.end <= text.size();
  const std::string indent = line_indent(text, last.start);
  const std::string separator = valid && text.substr(gap.start, gap.end - gap.start).contains('\n')
                                    ? fmt::format(",{}{}", eol, indent)
                                    : std::string(", ");
  const LineEnd end = after_same_line_comments(text, last.end);
  if (end.line_comment) {
    // `b // last`: the comma goes before the comment, the new element on the next line.
    std::uint32_t feed = end.offset;
    if (eol.size() == 2 && feed > 0 && feed <= text.size() && text[feed - 1] == '\r') --feed;
    return {TextEdit{{last.end, last.end}, ","}, TextEdit{{feed, feed}, fmt::format("{}{}{}", eol, indent, element)}};
  }
  return {TextEdit{{end.offset, end.offset}, separator + std::string(element)}};
}

base::Result<std::vector<TextEdit>> remove_element(std::string_view text, std::span<const TextRange> spans,
                                                   std::size_t index) {
  if (index >= spans.size()) return base::fail(std::string("tarvex lost track of the element it was removing."));
  const TextRange span = spans[index];
  if (spans.size() == 1) return std::vector<TextEdit>{{whole_line(text, span), ""}};
  std::vector<TextEdit> edits;
  if (index + 1 == spans.size()) {
    const CommaAt comma = comma_after(text, spans[index - 1].end);
    if (comma.is_comma && comma.offset < span.start) {
      std::uint32_t end = comma.offset + 1;
      std::uint32_t blanks = end;
      while (blanks < text.size() && is_blank(text[blanks])) ++blanks;
      const std::string_view rest = text.substr(blanks);
      if (!rest.starts_with("//") && !rest.starts_with("/*")) end = blanks;
      edits.push_back({{comma.offset, end}, ""});
    }
    edits.push_back({whole_line(text, span), ""});
    return edits;
  }
  const CommaAt comma = comma_after(text, span.end);
  if (!comma.is_comma) return std::vector<TextEdit>{{whole_line(text, span), ""}};
  std::uint32_t end = comma.offset + 1;
  while (end < text.size() && is_blank(text[end])) ++end;
  return std::vector<TextEdit>{{whole_line(text, {span.start, end}), ""}};
}

bool crosses_directive(std::span<const TextEdit> edits, std::span<const TextRange> directives) {
  if (edits.empty()) return false;
  std::uint32_t start = edits.front().range.start;
  std::uint32_t end = edits.front().range.end;
  for (const TextEdit& edit : edits) {
    start = std::min(start, edit.range.start);
    end = std::max(end, edit.range.end);
  }
  for (const TextRange& directive : directives) {
    if (directive.start < end && directive.end > start) return true;
  }
  return false;
}

std::vector<TextRange> directive_ranges(ast::List<ast::ListDirective> directives) {
  std::vector<TextRange> ranges;
  for (const ast::ListDirective& directive : directives) ranges.push_back(directive.text.range);
  return ranges;
}

std::string spelled(std::string_view name) {
  return name.starts_with('\\') ? std::string(name) + " " : std::string(name);
}

}  // namespace vlog_refactor::ports::list
