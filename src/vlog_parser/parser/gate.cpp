// Gates and switches, and the delays and drive strengths that nets and assignments share with them.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool is_drive_strength(const Token& token) {
  using enum Kw;
  return is_any(token, Supply0, Supply1, Strong0, Strong1, Pull0, Pull1, Weak0, Weak1, Highz0, Highz1);
}

}  // namespace

// `nand (strong0, weak1) #(1, 2) g (y, a, b), (z, c, d);`
Parsed<GateInstantiation> Parser::parse_gate() {
  GateInstantiation gate{.keyword = bump().kw(), .drive = TRY(parse_opt_drive_strength())};
  if (at(Sym::Hash)) {
    gate.before_hash = take_gap();
    gate.after_hash = skip_and_take_gap();
    gate.delays = TRY(parse_delay_values());
  }
  auto instances = new_list<GateInstance>();
  do instances.push(TRY(parse_gate_instance()));
  while (eat_comma_after(instances.back().meta));
  gate.instances = instances.finish();
  gate.before_semi = TRY(expect_after_gap(Sym::Semi));
  return gate;
}

Parsed<GateInstance> Parser::parse_gate_instance() {
  const std::uint32_t start = here();
  GateInstance instance{.meta = take_meta()};
  if (at(TokenKind::Ident)) instance.name = take_name();
  instance.before_open = TRY(expect_after_gap(Sym::LParen));
  if (!at(Sym::RParen)) instance.terminals = TRY(parse_expr_list(Sym::RParen));
  TRY(expect_sym(Sym::RParen));
  instance.range = span_from(start);
  return instance;
}

// `(strong0, weak1)` or `(pull1)`
Parsed<const DriveStrength*> Parser::parse_opt_drive_strength() {
  if (!at(Sym::LParen) || !is_drive_strength(peek())) return nullptr;
  SegmentComments comments{.before_open = take_gap(), .after_open = skip_and_take_gap()};
  DriveStrength strength{.first = bump().kw()};
  if (!at(Sym::RParen)) {
    comments.before_sep = TRY(expect_after_gap(Sym::Comma));
    comments.after_sep = take_gap();
    if (!is_drive_strength(current())) return make_error("expected a drive strength");
    strength.second = bump().kw();
  }
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  strength.comments = sparse(comments);
  return make(strength);
}

// `5`, `(d)` or `(1, 2:3:4)`. Parentheses around one value are part of its expression.
Parsed<List<DelayValue>> Parser::parse_delay_values() {
  auto values = new_list<DelayValue>();
  if (!at(Sym::LParen)) {
    values.push({.expr = TRY(parse_primary())});
    return values.finish();
  }

  const std::uint32_t start = here();
  do {
    DelayValue& value = values.push({.before = skip_and_take_gap()});
    value.expr = TRY(parse_min_typ_max_tail(TRY(parse_implication())));
    value.after = take_gap();
  } while (at(Sym::Comma));
  TRY(expect_sym(Sym::RParen));
  if (DelayValue& only = values.back(); values.size() == 1) {
    only = {.expr = TRY(expr_at(Paren{only.expr, only.before, only.after}, start))};
  }
  return values.finish();
}

Parsed<const Expr*> Parser::parse_delay_value() {
  const List<DelayValue> values = TRY(parse_delay_values());
  if (values.size() > 1) return make_error("a multi-value delay list is only allowed on a gate instantiation");
  return values.front().expr;
}

// `min : typ : max`
Parsed<const Expr*> Parser::parse_min_typ_max_tail(const Expr* first) {
  if (!at(Sym::Colon)) return first;
  const LabelComments first_colon = skip_between_gaps();
  const Expr* typ = TRY(parse_implication());
  const LabelComments second_colon = TRY(expect_between_gaps(Sym::Colon));
  const Expr* max = TRY(parse_implication());
  const ArgComments comments{first_colon.before, first_colon.after, second_colon.before, second_colon.after};
  return expr_at(MinTypMax{first, typ, max, sparse(comments)}, first->range.start);
}

}  // namespace vlog_parser::parser
