// Lists of expressions: arguments, labels, sets and the contents of braces.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `[lo : hi]`
Parsed<const Expr*> Parser::parse_value_range() {
  const std::uint32_t start = here();
  const LabelComments open = skip_between_gaps();
  const Expr* lo = TRY(parse_implication());
  const LabelComments colon = TRY(expect_between_gaps(Sym::Colon));
  const Expr* hi = TRY(parse_implication());
  const Comments before_close = TRY(expect_after_gap(Sym::RBracket));
  const SegmentComments comments{open.before, open.after, colon.before, colon.after, before_close};
  return expr_at(ValueRange{lo, hi, sparse(comments)}, start);
}

Parsed<const Expr*> Parser::parse_value_or_range() {
  return at(Sym::LBracket) ? parse_value_range() : parse_implication();
}

// `.name(value)`
Parsed<const Expr*> Parser::parse_named_arg() {
  const std::uint32_t start = here();
  ArgComments comments{.first = skip_and_take_gap()};
  const Name name = TRY(expect_name());
  const std::uint32_t open = here();
  comments.second = TRY(expect_after_gap(Sym::LParen));
  const Expr* value = nullptr;
  if (at(Sym::RParen)) {
    const EmptyExpr nothing{take_gap()};
    value = leaf_expr(nothing, {open, end_of(bump())});
  } else {
    comments.third = take_gap();
    const std::uint32_t mark = comment_mark();
    value = TRY(parse_implication());
    comments.fourth = take_around(mark);
    TRY(expect_sym(Sym::RParen));
  }
  return expr_at(NamedArg{name, value, sparse(comments)}, start);
}

Parsed<ExprItem> Parser::parse_item_by(ExprReader read) {
  const Meta meta = take_meta();
  const Expr* expr = TRY((this->*read)());
  return ExprItem{meta, expr, expr->range};
}

Parsed<List<ExprItem>> Parser::parse_items_by(ExprReader read) {
  auto items = new_list<ExprItem>();
  do items.push(TRY(parse_item_by(read)));
  while (eat_comma_after(items.back().meta));
  return items.finish();
}

Parsed<ExprItem> Parser::parse_expr_item(Omitted omitted) {
  if (omitted == Omitted::Allowed && at(Sym::Comma, Sym::RParen)) {
    const TextRange nowhere = TextRange::empty_at(here());
    return ExprItem{take_meta(), leaf_expr(EmptyExpr{}, nowhere), nowhere};
  }
  return parse_item_by(at_named_arg() ? &Parser::parse_named_arg : &Parser::parse_value_or_range);
}

Parsed<List<ExprItem>> Parser::parse_expr_list(const ExprItem& first, Sym closer) {
  auto items = new_list<ExprItem>();
  items.push(first);
  while (eat_comma_after(items.back().meta)) {
    const bool may_omit = closer == Sym::RParen && !items.back().expr->is<NamedArg>();
    items.push(TRY(parse_expr_item(may_omit ? Omitted::Allowed : Omitted::Refused)));
  }
  Meta& last = items.back().meta;
  take_trailing_into(last);
  if (at(closer)) take_before(last);
  return items.finish();
}

Parsed<List<ExprItem>> Parser::parse_expr_list(Sym closer) {
  return parse_expr_list(TRY(parse_expr_item(closer == Sym::RParen ? Omitted::Allowed : Omitted::Refused)), closer);
}

Parsed<List<ExprItem>> Parser::parse_value_set() {
  TRY(expect_sym(Sym::LBrace));
  auto items = new_list<ExprItem>();
  do items.push(TRY(parse_item_by(&Parser::parse_value_or_range)));
  while (eat_comma_after(items.back().meta));
  take_before(items.back().meta);
  TRY(expect_sym(Sym::RBrace));
  return items.finish();
}

// Only the first may be any type, as in `$bits(struct {...})`.
Parsed<List<ExprItem>> Parser::parse_call_args() {
  if (at(Sym::Comma) || at_named_arg()) return parse_expr_list(Sym::RParen);
  return parse_expr_list(TRY(parse_item_by(&Parser::parse_expr_or_type)), Sym::RParen);
}

}  // namespace vlog_parser::parser
