#include "tarvex_mcp/tools/port_slot.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_mcp::tools::place {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

const Token* port_name(std::span<const Token> tokens) {
  int depth = 0;
  const Token* name = nullptr;
  for (const Token& token : tokens) {
    if (token.is(Sym::LParen) || token.is(Sym::LBracket) || token.is(Sym::LBrace)) {
      ++depth;
    } else if (token.is(Sym::RParen) || token.is(Sym::RBracket) || token.is(Sym::RBrace)) {
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && token.is(Sym::Eq)) {
      break;
    } else if (depth == 0 && token.is(TokenKind::Ident) && !token.is_macro()) {
      name = &token;
    }
  }
  return name;
}

}  // namespace tarvex_mcp::tools::place

namespace tarvex_mcp::tools::place::slot {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;

constexpr std::string_view NoSeparator = "tarvex cannot find the `,` or `)` after it";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_space(char c) { return is_blank(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool only_blanks(std::string_view text) { return std::ranges::all_of(text, is_blank); }
bool only_space(std::string_view text) { return std::ranges::all_of(text, is_space); }

// The token after the separator, unless the text ends there.
const Token* real(std::span<const Token> tokens, std::span<const Token>::iterator at) {
  return at == tokens.end() || at->is(TokenKind::Eof) ? nullptr : &*at;
}

}  // namespace

std::vector<TextEdit> Slot::edits(std::string_view element) const {
  std::vector<TextEdit> edits;
  if (comma) edits.push_back({{*comma, *comma}, ","});
  edits.push_back({{at, at}, prefix + std::string(element) + suffix});
  return edits;
}

File::File(std::string_view text, const vlog_parser::TokenList& tokens) : text_(text), list_(&tokens) {
  for (const Token& token : tokens) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) comments_.push_back(comment.range);
    if (const vlog_parser::Comment* trailing = tokens.trailing(token)) comments_.push_back(trailing->range);
  }
  std::ranges::sort(comments_, {}, [](const TextRange& range) { return range.start; });
}

const TextRange* File::comment_around(std::uint32_t offset) const {
  const auto after = std::ranges::partition_point(comments_, [&](const TextRange& r) { return r.start < offset; });
  if (after == comments_.begin()) return nullptr;
  const TextRange& candidate = *(after - 1);
  return offset < candidate.end ? &candidate : nullptr;
}

std::uint32_t line_start(std::string_view text, std::uint32_t offset) {
  const std::size_t feed = text.substr(0, offset).rfind('\n');
  return feed == std::string_view::npos ? 0 : static_cast<std::uint32_t>(feed + 1);
}

bool starts_line(std::string_view text, std::uint32_t offset) {
  const std::uint32_t start = line_start(text, offset);
  return only_blanks(text.substr(start, offset - start));
}

std::string indentation(std::string_view text, std::uint32_t offset) {
  const std::uint32_t start = line_start(text, offset);
  std::uint32_t end = start;
  while (end < text.size() && is_blank(text[end])) ++end;
  return std::string(text.substr(start, end - start));
}

std::size_t column(std::string_view text, std::uint32_t line_start, std::uint32_t offset) {
  return base::count_chars(text.substr(line_start, offset - line_start));
}

LineEnd line_end(const File& file, std::uint32_t offset) {
  const std::string_view text = file.text();
  const auto feed_from = [&](std::size_t from) {
    const std::size_t feed = text.find('\n', from);
    return static_cast<std::uint32_t>(feed == std::string_view::npos ? text.size() : feed);
  };
  std::uint32_t end = feed_from(offset);
  // A block comment that spans the line break carries the line on to where the comment ends.
  while (const TextRange* comment = file.comment_around(end)) end = feed_from(comment->end);
  if (end > 0 && text[end - 1] == '\r') return {end - 1, "\r\n"};
  return {end, "\n"};
}

base::Result<Slot> slot(const File& file, std::uint32_t start, std::uint32_t end) {
  const std::string_view text = file.text();
  const std::span<const Token> tokens = file.tokens();
  // Comments are no tokens, so one between the element and its separator is passed over.
  const auto next = std::ranges::partition_point(tokens, [&](const Token& t) { return t.start() < end; });
  const Token* separator = real(tokens, next);
  if (!separator || !(separator->is(Sym::RParen) || separator->is(Sym::Comma))) {
    return base::fail(std::string(NoSeparator));
  }
  const bool alone = starts_line(text, start);
  const std::string indent = indentation(text, start);
  std::optional<Anchor> anchor;
  if (alone) anchor = Anchor{indent, line_start(text, start)};

  if (separator->is(Sym::RParen)) {
    // The element was the last: it gets a `,`, and the new one goes on its own line when the `)` has one.
    if (starts_line(text, separator->start())) {
      const LineEnd line = line_end(file, end);
      return Slot{.prefix = std::string(line.line_break) + indent, .anchor = anchor, .comma = end, .at = line.offset};
    }
    if (!only_space(text.substr(end, separator->start() - end))) {
      return Slot{.prefix = " ", .comma = end, .at = separator->start()};
    }
    return Slot{.prefix = ", ", .at = end};
  }
  const Token* following = real(tokens, next + 1);
  if (following && starts_line(text, following->start())) {
    const LineEnd line = line_end(file, file.end_of(*separator));
    const std::string own = alone ? indent : indentation(text, following->start());
    return Slot{.prefix = std::string(line.line_break) + own, .anchor = anchor, .suffix = ",", .at = line.offset};
  }
  return Slot{.prefix = " ", .suffix = ",", .at = file.end_of(*separator)};
}

void pad_to(std::string& out, std::string_view indent, bool known, std::size_t column) {
  const std::size_t width = base::count_chars(indent) + base::count_chars(out);
  out.append(known && width < column ? column - width : 1, ' ');
}

std::string aligned_port(std::string_view text, const Anchor& anchor, const ast::AnsiPort& after,
                         std::string_view declaration) {
  const std::string_view d = base::trim(declaration);
  const auto lexed = vlog_parser::tokenize(d);
  if (!lexed || !lexed->tokens.front().is(TokenKind::Keyword)) return render::one_line(d);
  const Token* name = port_name(lexed->tokens);
  if (!name) return render::one_line(d);
  const std::uint32_t keyword_end = lexed->end_of(lexed->tokens.front());
  const std::uint32_t name_start = name->start();
  const std::string_view head = base::trim(d.substr(keyword_end, name_start - keyword_end));
  const std::string_view tail = base::trim(d.substr(name_start));

  // Only a port that writes its own direction first gives the columns: an inherited direction or an attribute
  // before it leaves nothing to line up with.
  if (after.direction == Kw::None) return render::one_line(d);
  const std::string_view keyword = vlog_parser::spelling(after.direction);
  if (!text.substr(after.range.start).starts_with(keyword)) return render::one_line(d);
  std::uint32_t type_at = after.range.start + static_cast<std::uint32_t>(keyword.size());
  while (type_at < text.size() && is_space(text[type_at])) ++type_at;
  const bool typed = type_at < after.name.range.start;
  const std::size_t type_column = typed ? column(text, anchor.line_start, type_at) : 0;

  std::string out(d.substr(0, keyword_end));
  if (!head.empty()) {
    pad_to(out, anchor.indent, typed, type_column);
    out += render::one_line(head);
  }
  pad_to(out, anchor.indent, true, column(text, anchor.line_start, after.name.range.start));
  out += render::one_line(tail);
  return out;
}

std::string aligned_connection(std::string_view text, const Anchor& anchor, const ast::Connection& after,
                               std::string_view name, std::string_view value) {
  std::string plain = "." + std::string(name) + "(" + std::string(value) + ")";
  // `.p()` holds an empty expression and `.p` none: neither has columns to follow.
  const ast::Expr* expr = after.value();
  if (!expr || expr->is<ast::EmptyExpr>() || !after.comments->after_dot.empty()) return plain;
  std::uint32_t open = after.name.range.end;
  while (open < text.size() && is_space(text[open])) ++open;
  if (open >= text.size() || text[open] != '(' ||
      !only_blanks(text.substr(after.name.range.end, open - after.name.range.end))) {
    return plain;
  }
  if (expr->range.start < open + 1 || after.range.end == 0) return plain;
  const std::string_view inner_gap = text.substr(open + 1, expr->range.start - (open + 1));
  const std::uint32_t close = after.range.end - 1;
  if (!only_blanks(inner_gap) || expr->range.end > close || close >= text.size() || text[close] != ')' ||
      !only_blanks(text.substr(expr->range.end, close - expr->range.end))) {
    return plain;
  }

  std::string out = "." + std::string(name);
  if (open > after.name.range.end) pad_to(out, anchor.indent, true, column(text, anchor.line_start, open));
  out += "(";
  out += inner_gap;
  out += value;
  const std::size_t close_column = column(text, anchor.line_start, close);
  const std::size_t width = base::count_chars(anchor.indent) + base::count_chars(out);
  if (close_column > width) {
    out.append(close_column - width, ' ');
  } else {
    out += inner_gap;
  }
  out += ")";
  return out;
}

}  // namespace tarvex_mcp::tools::place::slot
