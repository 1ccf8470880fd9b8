// What may follow a primary: selects, members, calls, casts and `with`.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool is_cast_target(const Expr& expr) {
  if (const auto* call = expr.get_if<Call>()) {
    const auto callee = call->callee->get_if<Ident>();
    return callee && callee->name.starts_with('$');
  }
  return expr.is<Ident, Number, Member, Scoped, Paren, TypeExpr>();
}

}  // namespace

Parsed<const Expr*> Parser::parse_postfix() {
  const auto chain = save_chain();
  const Expr* expr = TRY(parse_primary());
  while (continues_chain(*expr)) {
    TRY(add_link());
    expr = TRY(parse_postfix_part(expr));
  }
  return expr;
}

bool Parser::at_repeat_bracket() const {
  if (!at(Sym::LBracket)) return false;
  return is_any(peek(), Sym::Star, Sym::Eq, Sym::Arrow) || (peek().is(Sym::Plus) && peek(2).is(Sym::RBracket));
}

bool Parser::continues_chain(const Expr& base) const {
  switch (current().sym()) {
    case Sym::LBracket:
      return !at_repeat_bracket();
    case Sym::Dot:
    case Sym::ColonColon:
    case Sym::LParen:
    case Sym::PlusPlus:
    case Sym::MinusMinus:
      return true;
    case Sym::Hash:
      return peek().is(Sym::LParen) && base.is<Ident, Scoped>();
    case Sym::Tick:
      return peek().is(Sym::LParen);
    case Sym::TickBrace:
      return is_cast_target(base);
    default:
      return at(Kw::With) && !no_with_ && is_any(peek(), Sym::LParen, Sym::LBracket, Sym::LBrace);
  }
}

Parsed<const Expr*> Parser::parse_postfix_part(const Expr* base) {
  if (at(Sym::LBracket, Sym::Dot, Sym::ColonColon)) return parse_postfix_segment(base);
  if (at(Sym::LParen)) return parse_call(base);
  if (at(Sym::Tick, Sym::TickBrace)) return parse_cast(base);
  if (at(Kw::With)) return parse_with(base);
  if (at(Sym::Hash)) return expr_at(Specialize{base, TRY(parse_type_params())}, base->range.start);
  const Comments comments = take_gap();
  return expr_at(Postfix{base, bump().sym(), comments}, base->range.start);
}

Parsed<const Expr*> Parser::parse_postfix_segment(const Expr* base) {
  const std::uint32_t start = base->range.start;
  if (at(Sym::Dot, Sym::ColonColon)) {
    const bool is_member = at(Sym::Dot);
    const Sparse<LabelComments> comments = sparse(skip_between_gaps());
    const Name name = TRY(expect_name());
    return is_member ? expr_at(Member{base, name, comments}, start) : expr_at(Scoped{base, name, comments}, start);
  }
  const StreamRange select = TRY(parse_select(take_gap()));
  if (!select.hi) return expr_at(Index{base, select.lo, select.comments}, start);
  return expr_at(PartSelect{base, select.op, select.lo, select.hi, select.comments}, start);
}

// `[a]`, `[a : b]`, `[a +: b]`, `[a -: b]`
Parsed<StreamRange> Parser::parse_select(Comments before_open) {
  TRY(expect_sym(Sym::LBracket));
  SegmentComments comments{.before_open = before_open, .after_open = take_gap()};
  StreamRange select{.lo = TRY(parse_implication())};
  if (at(Sym::Colon, Sym::PlusColon, Sym::MinusColon)) {
    select.op = current().sym();
    comments.before_sep = take_gap();
    comments.after_sep = skip_and_take_gap();
    select.hi = TRY(parse_implication());
  }
  comments.before_close = TRY(expect_after_gap(Sym::RBracket));
  select.comments = sparse(comments);
  return select;
}

Parsed<const Expr*> Parser::parse_call(const Expr* callee) {
  const LabelComments comments{TRY(expect_after_gap(Sym::LParen)), gap_before(Sym::RParen)};
  const List<ExprItem> args = at(Sym::RParen) ? List<ExprItem>{} : TRY(parse_call_args());
  TRY(expect_sym(Sym::RParen));
  return expr_at(Call{callee, args, sparse(comments)}, callee->range.start);
}

// `'(operand)` or `'{pattern}`
Parsed<const Expr*> Parser::parse_cast(const Expr* target) {
  if (!is_cast_target(*target)) return make_error("unsupported cast base expression");
  const Comments before_tick = take_gap();
  if (at(Sym::TickBrace)) {
    return expr_at(Cast{target, sparse(ArgComments{before_tick}), TRY(parse_assign_pattern()), true},
                   target->range.start);
  }
  skip();
  const auto [parens, operand] = TRY(parse_parenthesized());
  const ArgComments comments{before_tick, parens->before_open, parens->after_open, parens->before_close};
  return expr_at(Cast{target, sparse(comments), operand}, target->range.start);
}

// `with (expr)`, `with [range]` or `with {constraints}`
Parsed<const Expr*> Parser::parse_with(const Expr* base) {
  const std::uint32_t start = base->range.start;
  const Sparse<LabelComments> comments = sparse(LabelComments{take_dangling(), skip_and_take_gap()});
  if (at(Sym::LParen)) return expr_at(WithExpr{base, TRY(parse_paren()), comments}, start);
  if (at(Sym::LBrace)) return expr_at(WithConstraints{base, TRY(parse_inline_constraints()), comments}, start);
  StreamRange range = TRY(parse_select({}));
  range.with_comments = comments;
  return expr_at(StreamWith{base, range}, start);
}

Parsed<ConstraintBody> Parser::parse_inline_constraints() {
  if (const auto structured = attempt([this] { return parse_constraint_block(); })) return make(*structured);
  ++counters_.constraints_verbatim;
  const Token& open = current();
  TRY(skip_balanced());
  return make(Verbatim{verbatim_since(open)});
}

}  // namespace vlog_parser::parser
