// Delays and events: the controls, and the statements that wait for or trigger something.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

Parsed<TimingControl> Parser::parse_timing_control() {
  if (eat_sym(Sym::At)) return TimingControl{make(TRY(parse_sens_list()))};
  return TimingControl{make(DelayControl{skip_and_take_gap(), TRY(parse_delay_value())})};
}

Parsed<const TimingControl*> Parser::parse_opt_timing_control() {
  if (!at(Sym::Hash, Sym::At)) return nullptr;
  return make(TRY(parse_timing_control()));
}

// `*`, `(*)`, `name` or `(posedge a or b)`
Parsed<SensList> Parser::parse_sens_list() {
  const Comments after_at = take_gap();
  if (eat_sym(Sym::Star)) return SensList{make(SensStar{.before_star = after_at})};
  if (at(TokenKind::Ident)) return SensList{make(SensBare{after_at, TRY(parse_event_name())})};
  TRY(expect_sym(Sym::LParen));
  SensList list;
  if (at(Sym::Star)) {
    const LabelComments star = skip_between_gaps();
    list = {make(SensStar{concat(after_at, star.before), star.after, true})};
  } else {
    list = {make(SensItems{after_at, TRY(parse_sens_items())})};
  }
  TRY(expect_sym(Sym::RParen));
  return list;
}

// `top.u.ev[2]`, but no call: a `(` after it begins the statement.
Parsed<const Expr*> Parser::parse_event_name() {
  const auto chain = save_chain();
  const Expr* name = take_ident();
  while (at(Sym::LBracket) || (at(Sym::Dot) && peek().is(TokenKind::Ident))) {
    TRY(add_link());
    name = TRY(parse_postfix_segment(name));
  }
  return name;
}

Parsed<List<SensItem>> Parser::parse_sens_items() {
  auto items = new_list<SensItem>();
  for (SensSeparator separator = SensSeparator::None;;) {
    SensItem& item = items.push({.meta = take_meta(), .separator = separator, .edge = eat_kw_if(is_edge)});
    item.after_edge = take_gap();
    item.expr = TRY(parse_implication());
    if (eat_kw(Kw::Iff)) item.iff = TRY(parse_implication());
    take_before(item.meta);
    if (!at(Kw::Or, Sym::Comma)) return items.finish();
    separator = bump().is(Kw::Or) ? SensSeparator::Or : SensSeparator::Comma;
  }
}

// `#1 body`, `@(event) body`
Parsed<Timed> Parser::parse_timed() { return Timed{TRY(parse_timing_control()), TRY(parse_body_or_semi())}; }

// `wait fork;`, `wait (cond) body`
Parsed<StmtKind> Parser::parse_wait() {
  skip();
  if (eat_kw(Kw::Fork)) return end_stmt(WaitFork{});
  const auto [comments, cond] = TRY(parse_parenthesized());
  return make(Wait{comments, cond, TRY(parse_body_or_semi())});
}

// `-> target`, `->> #1 target`
Parsed<EventTrigger> Parser::parse_event_trigger() {
  return EventTrigger{.op = current().sym(),
                      .after_op = skip_and_take_gap(),
                      .timing = TRY(parse_opt_timing_control()),
                      .after_timing = take_gap(),
                      .target = TRY(parse_unary())};
}

}  // namespace vlog_parser::parser
