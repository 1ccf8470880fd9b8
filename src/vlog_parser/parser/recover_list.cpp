// How a tolerant parse keeps a broken list element or condition from swallowing what follows it.
#include <algorithm>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

// No element can begin here, and no comma can come any more.
bool ends_list(const Token& token) {
  return is_any(token, Sym::RParen, Sym::Semi, TokenKind::Eof) || is_sync_stop(token);
}

// After the `)` of a connection it shows that this `)` really closes the whole list.
bool ends_a_value_badly(const Token& token) {
  return is_any(token, TokenKind::Eof, Sym::Dot, Sym::Semi) || (token.is(TokenKind::Ident) && !token.is_macro()) ||
         is_sync_stop(token);
}

}  // namespace

// Something unfinished ends with its line, unless a bracket in it is still open.
void Parser::skip_inside_brackets(AtSemi at_semi) {
  while (!at_eof()) {
    const bool stops = at(Sym::Semi) ? at_semi == AtSemi::Stop
                                     : breaks_line(previous(), current()) || at(Sym::Comma) ||
                                           closes_bracket(current()) || is_sync_stop(current());
    if (stops) return;
    skip_token_or_group();
  }
}

Parsed<const RawText*> Parser::take_lone_dot() {
  if (!at(Sym::Dot)) return nullptr;
  const Token& next = peek();
  const bool begins_next_line = breaks_line(current(), next) && is_any(next, TokenKind::Keyword, Sym::Dot);
  if (!begins_next_line && !next.is(Sym::Comma) && !ends_list(next)) return nullptr;
  TRY(report_at(current(), "expected a name after `.`"));
  return make(take_raw_text());
}

Parsed<const RawText*> Parser::recover_element(const Token& first, const Failure* failure) {
  // At a conditional directive the construct around the list may yet turn out to be split.
  if (!tolerant() || is_conditional(current())) return base::fail(failure);
  push_diag(*failure);
  if (still_at(first) ? !at(Sym::Comma) && !ends_list(current()) : opens_bracket(current())) skip();
  skip_inside_brackets(AtSemi::Stop);
  return make(discard_since(first));
}

// Both readings tell a fault of the list alike: a connection left out after the last comma, at that comma, and a
// comma or `)` missing after an element. Where no element may be left empty, both read the one that the last comma
// promises, which tells what it lacks.
Parsed<bool> Parser::list_ends(const ElementEnd& element, ListKind kind) {
  constexpr std::string_view NoSeparator = "expected `,` or `)`";
  const bool connections = kind == ListKind::Connections;
  const bool comma_before_close = element.comma && !element.directives && at(Sym::RParen);
  if (connections && comma_before_close) TRY(report_at(previous(), "expected a connection after `,`"));
  if (comma_before_close && kind == ListKind::Plain) return false;
  if (!tolerant()) {
    if (element.directives) return at(Sym::RParen);
    if (!element.comma && !element.verbatim && !ends_list(current())) return make_error(NoSeparator);
    return !element.comma;
  }
  if (still_at(element.first) || ends_list(current())) return true;
  if (element.verbatim) return !element.comma && !(connections && !element.directives && at(Sym::Dot));
  if (!element.comma && !element.directives) record(NoSeparator);
  return false;
}

Parsed<void> Parser::close_list(std::size_t diagnostics_before) {
  if (eat_sym(Sym::RParen) || diagnostic_count() > diagnostics_before) return {};
  return report_missing(spelling(Sym::RParen));
}

Parsed<Comments> Parser::expect_semi_after_lists(std::size_t diagnostics_before) {
  if (!at(Sym::Semi) && diagnostic_count() > diagnostics_before) return Comments{};
  return expect_after_gap(Sym::Semi);
}

bool Parser::value_left_open() {
  const Token& open = current();
  const Token& closer = brackets_.any_closer_of(open);
  if (!breaks_line(open, closer) && !closer.is(TokenKind::Eof)) return false;
  const Token& next_line =
      *std::partition_point(&open, &closer, [&](const Token& token) { return !breaks_line(open, token); });
  if (!is_any(next_line, TokenKind::Keyword, Sym::Semi, Sym::Dot, Sym::RParen, TokenKind::Eof)) return false;
  for (const Token* token = &next_of(open); token != &closer; token = &next_of(*token)) {
    if (token->is(Sym::Semi) || is_sync_stop(*token)) return true;
    if (opens_bracket(*token)) token = &brackets_.any_closer_of(*token);
  }
  return ends_a_value_badly(next_of(closer));
}

const Expr* Parser::error_expr(const Token& first, const Failure& failure) {
  push_diag(failure);
  if (still_at(first) && !at(Sym::RParen)) skip();
  skip_inside_brackets(AtSemi::Skip);
  const RawText text = discard_since(first);
  return leaf_expr(ErrorText{text}, text.range);
}

Parsed<const Expr*> Parser::cond_or_recover() {
  const Token& first = current();
  const Parsed<const Expr*> cond = parse_implication();
  if (!tolerant() || (cond && at(Sym::RParen))) return cond;
  return error_expr(first, cond ? *expected(spelling(Sym::RParen)).error() : *cond.error());
}

Parsed<Parser::Parenthesized> Parser::parse_condition() {
  ParenComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  const Expr* cond = TRY(cond_or_recover());
  comments.before_close = gap_before(Sym::RParen);
  TRY(close_after_recovery(cond));
  return Parenthesized{sparse(comments), cond};
}

// `cond` is null in `for (;;)`.
Parsed<void> Parser::close_after_recovery(const Expr* cond) {
  if (cond && cond->is<ErrorText>() && !at(Sym::RParen)) return {};
  return expect_sym(Sym::RParen);
}

// A condition that is still being typed has no body yet, and that is not worth a second diagnostic.
Parsed<const Stmt*> Parser::body_after_recovery(const Expr* cond) {
  const bool missing = cond && cond->is<ErrorText>() && (at_eof() || is_sync_stop(current()));
  if (!missing) return parse_body();
  const RawText nothing = verbatim_since(current());
  return make(Stmt{make(ErrorText{nothing}), nothing.range});
}

}  // namespace vlog_parser::parser
