// The operators of expressions, from the loosest to the tightest.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

constexpr int NoOperator = 0;
constexpr int Loosest = 1;

// All binary operators associate to the left.
int binary_precedence(const Token& token) {
  using enum Sym;
  constexpr int Relational = 7;
  // clang-format off
  switch (token.sym()) {
    case PipePipe: return Loosest;
    case AmpAmp: return 2;
    // `|->` belongs to the property around the expression.
    case Pipe: return next_of(token).is(Arrow) && touches_next(token) ? NoOperator : 3;
    case Caret: case CaretTilde: case TildeCaret: return 4;
    case Amp: return 5;
    case EqEq: case BangEq: case EqEqEq: case BangEqEq: case EqEqQuestion: case BangEqQuestion: return 6;
    case Less: case LessEq: case Greater: case GreaterEq: return Relational;
    case Shl: case Shr: case AShl: case AShr: return 8;
    case Plus: case Minus: return 9;
    case Star: case Slash: case Percent: return 10;
    case StarStar: return 11;
    default: return token.is(Kw::Inside) ? Relational : NoOperator;
  }
  // clang-format on
}

bool is_prefix_operator(const Token& token) {
  using enum Sym;
  return is_any(token, Bang, Amp, Plus, Minus, Caret, Pipe, Tilde, TildeAmp, TildePipe, TildeCaret, CaretTilde,
                PlusPlus, MinusMinus);
}

}  // namespace

// `a -> b`, `a <-> b`
Parsed<const Expr*> Parser::parse_implication() {
  const std::uint32_t mark = comment_mark();
  const Expr* lhs = TRY(parse_ternary());
  if (!at(Sym::Arrow, Sym::Equiv)) return lhs;
  const Sym op = current().sym();
  const LabelComments comments = skip_between(mark);
  const auto nesting = TRY(nest());
  return expr_at(Binary{lhs, op, TRY(parse_implication()), sparse(comments)}, lhs->range.start);
}

// `cond ? a : b`
Parsed<const Expr*> Parser::parse_ternary() {
  const auto nesting = TRY(nest());
  const std::uint32_t mark = comment_mark();
  const Expr* cond = TRY(parse_binary(Loosest));
  if (!at(Sym::Question)) return cond;
  const LabelComments question = skip_between(mark);
  const Expr* then_expr = TRY(parse_implication());
  if (!at(Sym::Colon)) return expected(spelling(Sym::Colon));
  const LabelComments colon = skip_between(mark);
  const Expr* else_expr = TRY(parse_ternary());
  const ArgComments comments{question.before, question.after, colon.before, colon.after};
  return expr_at(Conditional{cond, then_expr, else_expr, sparse(comments)}, cond->range.start);
}

Parsed<const Expr*> Parser::parse_binary(int min_precedence) {
  const auto chain = save_chain();
  const std::uint32_t mark = comment_mark();
  const Expr* lhs = TRY(parse_unary());
  for (int precedence = 0; (precedence = binary_precedence(current())) >= min_precedence;) {
    const Token& op = current();
    const LabelComments comments = skip_between(mark);
    if (op.is(Kw::Inside)) {
      lhs = TRY(parse_inside(lhs, comments));
    } else {
      const Expr* rhs = TRY(parse_binary(precedence + 1));
      lhs = TRY(expr_at(Binary{lhs, op.sym(), rhs, sparse(comments)}, lhs->range.start));
    }
    TRY(add_link());
  }
  return lhs;
}

// What follows `inside`: a set, or a macro that stands for one.
Parsed<const Expr*> Parser::parse_inside(const Expr* lhs, LabelComments comments) {
  if (current().is_macro()) return expr_at(InsideMacro{lhs, TRY(expect_name()), sparse(comments)}, lhs->range.start);
  return expr_at(Inside{lhs, TRY(parse_value_set()), sparse(comments)}, lhs->range.start);
}

Parsed<const Expr*> Parser::parse_unary() {
  const auto nesting = TRY(nest());
  if (!is_prefix_operator(current())) return parse_postfix();
  const Token& op = bump();
  return expr_at(Unary{op.sym(), take_gap(), TRY(parse_unary())}, op.start());
}

Parsed<const Expr*> Parser::parse_expr_or_type() {
  const bool is_type = is_aggregate_type(current()) || (is_builtin_type(current()) && !peek().is(Sym::Tick));
  return is_type ? parse_type_expr() : parse_implication();
}

Parsed<Parser::Parenthesized> Parser::parse_parenthesized() {
  ParenComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  const Expr* expr = TRY(parse_implication());
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  return Parenthesized{sparse(comments), expr};
}

}  // namespace vlog_parser::parser
