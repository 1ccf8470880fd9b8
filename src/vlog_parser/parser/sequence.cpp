// What sequences count: cycle delays, repetitions and their bounds; and their match items.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `##[1:3]` or `##pkg::N`. The count is no whole expression, because the next operand follows it directly.
Parsed<CycleDelay> Parser::parse_cycle_delay() {
  CycleDelay delay{.after_hashes = skip_and_take_gap()};
  if (at(Sym::LBracket)) {
    delay.bounds = make(TRY(parse_sva_bounds(skip_and_take_gap())));
    return delay;
  }
  const auto chain = save_chain();
  delay.count = TRY(parse_primary());
  while (at(Sym::ColonColon)) {
    TRY(add_link());
    delay.count = TRY(parse_postfix_segment(delay.count));
  }
  return delay;
}

// `lo : hi]`, `*]`, `+]` or `]`
Parsed<SvaRange> Parser::parse_sva_bounds(Comments after_open) {
  SvaRange range{.after_open = after_open};
  if (at(Sym::Star, Sym::Plus) && peek().is(Sym::RBracket)) {
    range.shorthand = bump().sym();
  } else if (!at(Sym::RBracket)) {
    range.lo = TRY(parse_implication());
    if (at(Sym::Colon)) {
      range.before_colon = take_gap();
      range.after_colon = skip_and_take_gap();
      range.hi = TRY(parse_implication());
    }
  }
  range.before_close = TRY(expect_after_gap(Sym::RBracket));
  return range;
}

// `[* 2]`, `[= 2]`, `[-> 2]` or `[+]`
Parsed<SvaRepeat> Parser::parse_repetition(const Prop* operand) {
  const LabelComments open = skip_between_gaps();
  SvaRepeat repeat{.operand = operand, .before_open = open.before};
  if (!at(Sym::Plus)) {
    repeat.op = current().sym();
    repeat.after_op = skip_and_take_gap();
  }
  repeat.bounds = TRY(parse_sva_bounds(open.after));
  return repeat;
}

// `, x = y, z++`
Parsed<List<MatchItem>> Parser::parse_match_items() {
  auto items = new_list<MatchItem>();
  while (at(Sym::Comma)) {
    MatchItem& item = items.push({.before_comma = TRY(expect_after_gap(Sym::Comma)), .meta = take_meta()});
    const Expr* target = TRY(parse_implication());
    item.step = {target};
    if (is_blocking_assign_op(current())) {
      item.step = {make(SimpleAssign{target, current().sym(), sparse(skip_between_gaps()), TRY(parse_implication())})};
    }
    item.range = span_from(target->range.start);
  }
  return items.finish();
}

}  // namespace vlog_parser::parser
