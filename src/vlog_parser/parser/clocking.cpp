// Clocking blocks.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `default clocking name @(event); items endclocking : name`
Parsed<ClockingDecl> Parser::parse_clocking() {
  ClockingDecl decl{.is_default = eat_kw(Kw::Default), .after_keyword = skip_and_take_gap()};
  if (at(TokenKind::Ident)) decl.name = take_name();
  decl.before_at = gap_before(Sym::At);
  if (eat_sym(Sym::At)) decl.event = make(TRY(parse_sens_list()));
  decl.before_semi = TRY(expect_after_gap(Sym::Semi));
  if (!decl.has_body()) return decl;

  auto items = new_list<ClockingItem>();
  while (!at_body_end(Kw::Endclocking)) items.push(TRY(parse_clocking_item()));
  decl.items = items.finish();
  decl.before_end = TRY(close_body(Kw::Endclocking));
  decl.end_label = TRY(parse_label_with());
  return decl;
}

Parsed<ClockingItem> Parser::parse_clocking_item() {
  if (!at(Kw::Default, Kw::Input, Kw::Inout, Kw::Output)) return make_error("expected a clocking item");
  const std::uint32_t start = here();
  const Meta meta = take_meta();
  const ClockingItemKind kind = at(Kw::Default) ? ClockingItemKind(make(TRY(parse_clocking_defaults())))
                                                : ClockingItemKind(make(TRY(parse_clocking_signals())));
  ClockingItem item{kind, span_from(start), meta, TRY(expect_after_gap(Sym::Semi))};
  take_trailing_into(item.meta);
  return item;
}

// `default input #1 output #2`
Parsed<ClockingDefaults> Parser::parse_clocking_defaults() {
  skip();
  if (!at(Kw::Input, Kw::Output)) return make_error("expected `input` or `output` after `default`");
  const auto part = [this](Kw direction) -> Parsed<const ClockingDefault*> {
    if (!at(direction)) return nullptr;
    return make(ClockingDefault{take_gap(), skip_and_take_gap(), TRY(parse_clocking_skew())});
  };
  return ClockingDefaults{TRY(part(Kw::Input)), TRY(part(Kw::Output))};
}

// `input #1 a, b = top.b`
Parsed<ClockingSignals> Parser::parse_clocking_signals() {
  ClockingSignals group{.direction = current().kw(), .after_direction = skip_and_take_gap()};
  if (at_clocking_skew()) {
    group.skew = make(TRY(parse_clocking_skew()));
    group.after_skew = take_gap();
  }
  auto signals = new_list<ClockingSignal>();
  auto commas = new_list<LabelComments>();
  while (true) {
    ClockingSignal& signal = signals.push({TRY(expect_name())});
    if (eat_sym(Sym::Eq)) signal.value = TRY(parse_implication());
    if (!at(Sym::Comma)) break;
    commas.push(skip_between_gaps());
  }
  group.signals = signals.finish();
  group.comma_comments = commas.finish();
  return group;
}

// `posedge #1`
Parsed<ClockingSkew> Parser::parse_clocking_skew() {
  if (!at_clocking_skew()) return make_error("expected a clocking skew");
  ClockingSkew skew{.edge = eat_kw_if(is_edge), .before_hash = gap_before(Sym::Hash)};
  if (at(Sym::Hash)) skew.delay = make(TRY(parse_clocking_delay()));
  return skew;
}

// `#1step`, `#d` or `#(d + 1)`
Parsed<ClockingDelay> Parser::parse_clocking_delay() {
  const Comments after_hash = skip_and_take_gap();
  if (at(Sym::LParen)) return ClockingDelay{.after_hash = after_hash, .value = TRY(parse_delay_value())};
  if (!at(TokenKind::Ident, TokenKind::Number)) return make_error("expected a clocking skew delay");
  return ClockingDelay{.after_hash = after_hash, .token = take_name()};
}

}  // namespace vlog_parser::parser
