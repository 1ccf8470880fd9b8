// The operands of expressions: names, literals, parentheses and everything in braces.
#include <string>

#include "base/ascii.hpp"
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

// `8'h`, whose digits a macro gives.
bool ends_with_base(std::string_view number) {
  const std::size_t tick = number.rfind('\'');
  if (tick == std::string_view::npos) return false;
  std::string_view rest = number.substr(tick + 1);
  if (rest.starts_with('s') || rest.starts_with('S')) rest.remove_prefix(1);
  return rest.size() == 1 && std::string_view("bodh").contains(base::to_lower(rest.front()));
}

}  // namespace

Parsed<const Expr*> Parser::parse_primary() {
  switch (current().kind()) {
    case TokenKind::Ident:
      return at_copy_constructor() ? parse_new() : take_ident();
    case TokenKind::SystemIdent:
      return take_ident();
    case TokenKind::Number:
      return take_number();
    case TokenKind::String:
      skip();
      return leaf_expr(StringLit{text_of(previous())}, range_of(previous()));
    case TokenKind::Keyword:
      return parse_keyword_primary();
    default:
      if (at(Sym::LParen)) return parse_paren();
      if (at(Sym::LBrace)) return parse_concat();
      if (at(Sym::TickBrace)) return parse_assign_pattern();
      if (at(Sym::Dollar)) return take_ident();
      return make_error("expected expression");
  }
}

const Expr* Parser::take_ident() {
  const Token& token = bump();
  return leaf_expr(Ident{text_of(token)}, range_of(token));
}

Parsed<const Expr*> Parser::expect_ident_expr() {
  const Name name = TRY(expect_name());
  return leaf_expr(Ident{name.text}, name.range);
}

const Expr* Parser::take_number() {
  const Token& number = bump();
  if (!current().is_macro() || !ends_with_base(text_of(number)))
    return leaf_expr(Number{text_of(number)}, range_of(number));
  const std::string joined = std::string(text_of(number)).append(text_of(bump()));
  return leaf_expr(Number{arena_.copy_text(joined)}, span_from(number.start()));
}

// Anywhere else `new` is a name like any other: `new(1)`, `new[8]`.
bool Parser::at_copy_constructor() const {
  return peek().is(TokenKind::Ident) && at_word("new") && !peek().is_macro() && !breaks_line(current(), peek());
}

// `new other`
Parsed<const Expr*> Parser::parse_new() {
  const auto nesting = TRY(nest());
  const std::uint32_t start = bump().start();
  return expr_at(New{TRY(parse_postfix())}, start);
}

// `int'(x)`, `signed'(x)`, `logic [7:0]`
Parsed<const Expr*> Parser::parse_keyword_primary() {
  const bool is_type = is_builtin_type(current());
  const bool can_cast = is_type || is_signing(current()) || at(Kw::Const);
  if (can_cast && peek().is(Sym::Tick) && peek(2).is(Sym::LParen)) return parse_cast(take_ident());
  if (is_type) return parse_type_expr();
  return make_error("unexpected keyword `{}` in expression", text_of(current()));
}

// `(expr)` or `(min : typ : max)`
Parsed<const Expr*> Parser::parse_paren() {
  const std::uint32_t start = here();
  Paren paren{.open_comments = skip_and_take_gap()};
  const std::uint32_t mark = comment_mark();
  paren.inner = TRY(parse_implication());
  if (at(Sym::Colon)) paren.inner = TRY(parse_min_typ_max_tail(paren.inner));
  paren.close_comments = take_around(mark);
  TRY(expect_sym(Sym::RParen));
  return expr_at(paren, start);
}

// `{}`, `{a, b}`, `{count{a, b}}` or a stream
Parsed<const Expr*> Parser::parse_concat() {
  const std::uint32_t start = bump().start();
  if (eat_sym(Sym::RBrace)) return leaf_expr(Concat{}, span_from(start));
  if (at(Sym::Shl, Sym::Shr)) return parse_stream_concat(start);
  const ExprItem first = TRY(parse_expr_item());
  if (at(Sym::LBrace)) {
    return expr_at(Replicate{first.meta->leading_comments, first.expr, TRY(parse_inner_braces())}, start);
  }
  const List<ExprItem> items = TRY(parse_expr_list(first, Sym::RBrace));
  TRY(expect_sym(Sym::RBrace));
  return expr_at(Concat{items}, start);
}

// `{a, b}}`: the inner list of a replication or a stream, and the outer `}`.
Parsed<List<ExprItem>> Parser::parse_inner_braces() {
  TRY(expect_sym(Sym::LBrace));
  const List<ExprItem> items = TRY(parse_expr_list(Sym::RBrace));
  TRY(expect_sym(Sym::RBrace));
  TRY(expect_sym(Sym::RBrace));
  return items;
}

// `<< slice {a, b}}`
Parsed<const Expr*> Parser::parse_stream_concat(std::uint32_t start) {
  StreamComments comments{.before_op = take_gap()};
  Stream stream{.op = bump().sym()};
  if (!at(Sym::LBrace)) stream.slice = TRY(parse_expr_or_type());
  comments.before_open = TRY(expect_after_gap(Sym::LBrace));
  stream.items = TRY(parse_expr_list(Sym::RBrace));
  TRY(expect_sym(Sym::RBrace));
  comments.before_close = TRY(expect_after_gap(Sym::RBrace));
  stream.comments = sparse(comments);
  return expr_at(stream, start);
}

// `'{}`, `'{a, key: b}` or `'{count{a, b}}`
Parsed<const Expr*> Parser::parse_assign_pattern() {
  const std::uint32_t start = bump().start();
  if (eat_sym(Sym::RBrace)) return leaf_expr(Pattern{}, span_from(start));
  if (at_pattern_replication()) {
    return expr_at(PatternReplicate{take_dangling(), TRY(parse_implication()), TRY(parse_inner_braces())}, start);
  }
  auto items = new_list<PatternItem>();
  do items.push(TRY(parse_pattern_item()));
  while (eat_comma_after(items.back().meta));
  take_before(items.back().meta);
  TRY(expect_sym(Sym::RBrace));
  return expr_at(Pattern{items.finish()}, start);
}

// A `{` comes before the first element ends, but not as its first token.
bool Parser::at_pattern_replication() {
  const Token* token = &current();
  for (; !is_any(*token, Sym::LBrace, Sym::RBrace, Sym::Colon, Sym::Comma, TokenKind::Eof); token = &next_of(*token)) {
    if (opens_bracket(*token)) token = &brackets_.any_closer_of(*token);
    if (!may_look_further()) return false;
  }
  return token->is(Sym::LBrace) && !still_at(*token);
}

Parsed<PatternItem> Parser::parse_pattern_item() {
  const std::uint32_t start = here();
  PatternItem item{.meta = take_meta()};
  item.value = at(Kw::Default) ? take_ident() : TRY(parse_expr_or_type());
  if (eat_sym(Sym::Colon)) item.key = std::exchange(item.value, TRY(parse_implication()));
  item.range = span_from(start);
  return item;
}

}  // namespace vlog_parser::parser
