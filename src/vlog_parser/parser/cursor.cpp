#include "vlog_parser/parser/cursor.hpp"

#include <string>

#include <fmt/core.h>

#include "base/utf8.hpp"

namespace vlog_parser::parser {
namespace {

// Controls, combining marks and the invisible characters: none of them can be seen in a message.
bool is_unprintable(char32_t code) {
  const auto within = [code](char32_t first, char32_t last) { return first <= code && code <= last; };
  return code < 0x20 || within(0x7F, 0x9F) || code == 0xAD || within(0x300, 0x36F) || within(0x200B, 0x200F) ||
         within(0x2028, 0x202E) || code == 0xFEFF;
}

std::string escaped(std::string_view text) {
  constexpr std::string_view Special("\\\"\t\r\n\0", 6);
  constexpr std::string_view Letters = "\\\"trn0";
  std::string result;
  while (!text.empty()) {
    const base::DecodedChar decoded = base::decode_char(text);
    if (const std::size_t special = Special.find(text.front()); special != std::string_view::npos) {
      result += {'\\', Letters[special]};
    } else if (is_unprintable(decoded.code)) {
      result += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(decoded.code));
    } else {
      result += text.substr(0, decoded.size);
    }
    text.remove_prefix(decoded.size);
  }
  return result;
}

Sym closing_symbol(const Token& opener) {
  if (opener.is(Sym::LParen)) return Sym::RParen;
  return opener.is(Sym::LBracket) ? Sym::RBracket : Sym::RBrace;
}

}  // namespace

ParseError Failure::to_error(const TokenList& tokens) const {
  std::string message(pattern);
  if (!argument.empty()) message.replace(message.find("{}"), 2, argument);
  if (tells_found) {
    message += fmt::format(" (found \"{}\")", token->is(TokenKind::Eof) ? "<eof>" : escaped(tokens.text(*token)));
  }
  const LineCol at = tokens.line_col(*token);
  return {std::move(message), at.line, at.col};
}

Cursor::Cursor(const TokenList& tokens, base::Arena& arena, Mode mode)
    : tokens_(tokens),
      arena_(arena),
      brackets_(tokens.tokens),
      unit_ends_(tokens.tokens),
      lists_(arena),
      first_(&tokens.tokens.front()),
      eof_(&tokens.tokens.back()),
      place_{first_},
      mode_(mode),
      // One failure may be looked into at each level of nesting.
      lookahead_allowance_(MaxDepth * tokens.size()) {}

std::unexpected<const Failure*> Cursor::make_error(std::string_view pattern, std::string_view argument) {
  return base::fail<const Failure*>(scratch_.make(Failure{&current(), pattern, argument}));
}

std::unexpected<const Failure*> Cursor::fail_at(const Token& token, std::string_view message) {
  return base::fail<const Failure*>(scratch_.make(Failure{&token, message, {}, false}));
}

void Cursor::add_diagnostic(std::string message, TextRange range, LineCol at) {
  const bool fresh = clean_items_at_.empty() || clean_items_at_.back() < clean_items_;
  diagnostics_.push_back({std::move(message), range, at.line, at.col, fresh ? Onset::Fresh : Onset::Sequel});
  clean_items_at_.push_back(clean_items_);
}

void Cursor::push_diag(const Failure& failure) {
  ParseError error = failure.to_error(tokens_);
  add_diagnostic(std::move(error.message), range_of(current()), {error.line, error.col});
}

void Cursor::record(std::string_view pattern, std::string_view argument) { push_diag({&current(), pattern, argument}); }

void Cursor::record_at(const Token& token, std::string_view message) {
  add_diagnostic(std::string(message), range_of(token), tokens_.line_col(token));
}

Parsed<void> Cursor::report(std::string_view pattern, std::string_view argument) {
  if (!tolerant()) return make_error(pattern, argument);
  record(pattern, argument);
  return {};
}

Parsed<void> Cursor::report_at(const Token& token, std::string_view message) {
  if (!tolerant()) return fail_at(token, message);
  record_at(token, message);
  return {};
}

// The operands of an expression are the subtrees that were finished since it began.
Parsed<const Expr*> Cursor::expr_over_operands(ExprKind kind, std::uint32_t start) {
  std::uint16_t highest = 1;
  for (; !subtrees_.empty() && subtrees_.back().start >= start; subtrees_.pop_back()) {
    highest = std::max(highest, subtrees_.back().height);
  }
  if (highest >= MaxHeight) return chain_too_long();
  const std::uint16_t height = highest + 1;
  subtrees_.push_back({start, height});
  return make(Expr{kind, height, span_from(start)});
}

void Cursor::rewind_to(const Rewind& rewind) {
  place_ = rewind.place;
  chain_ = rewind.chain;
  open_conditionals_ = rewind.open_conditionals;
  clean_items_ = rewind.clean_items;
  truncate_diagnostics(rewind.diagnostic_count);
}

void Cursor::jump_past(const Token& last) {
  if (const Comment* trailing = tokens_.trailing(last)) hold(place_.trailing, *trailing);
  place_.token = &next_of(last);
  place_.emptied = nullptr;
}

RawText Cursor::verbatim_since(const Token& first) {
  const TextRange range = span_from(first.start());
  const bool ends_with_comment = place_.trailing && place_.trailing->comment->range.start >= range.end;
  const Comment* const after = ends_with_comment ? place_.trailing->comment : nullptr;
  drop_comments_from(range.start);
  if (after) hold(place_.trailing, *after);
  return {range.slice(tokens_.text()), range, tokens_.line_col(first).col};
}

RawText Cursor::capture(const Token& first, const Token& end) {
  if (&end != &first) {
    // The comments before the text are not part of it.
    if (still_at(first)) skip();
    drop_comments_from(first.start());
    jump_past((&end)[-1]);
  }
  return verbatim_since(first);
}

Parsed<void> Cursor::skip_balanced() {
  const Token& opener = bump();
  const Token& closer = brackets_.closer_of(opener);
  jump_past(closer);
  if (closer.is(TokenKind::Eof)) return expected(spelling(closing_symbol(opener)));
  return {};
}

Parsed<void> Cursor::skip_to_semi() {
  while (!at(Sym::Semi, TokenKind::Eof)) {
    if (opens_bracket(current())) {
      TRY(skip_balanced());
    } else {
      skip();
    }
  }
  return expect_sym(Sym::Semi);
}

}  // namespace vlog_parser::parser
