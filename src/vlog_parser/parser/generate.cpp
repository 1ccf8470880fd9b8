// Generate constructs.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `generate items endgenerate`
Parsed<GenerateRegion> Parser::parse_generate_region() {
  skip();
  return GenerateRegion{TRY(parse_items_until(Kw::Endgenerate)), TRY(close_body(Kw::Endgenerate))};
}

// `begin : label items end : label`, or one item.
Parsed<GenBlock> Parser::parse_gen_block() {
  if (!at(Kw::Begin)) {
    const Item* only = make(TRY(parse_item_or_recover()));
    return GenBlock{.items = {only, 1}, .range = only->range};
  }
  const Comments before_begin = take_gap();
  const Token& begin = bump();
  return GenBlock{.has_begin = true,
                  .before_begin = before_begin,
                  .label = TRY(parse_label_with()),
                  .items = TRY(parse_items_until(Kw::End)),
                  .before_end = TRY(close_body(Kw::End)),
                  .end_label = TRY(parse_label_with()),
                  .range = span_from(begin.start())};
}

// `if (cond) block else block`
Parsed<GenIf> Parser::parse_gen_if() {
  const auto nesting = TRY(nest());
  const std::uint32_t start = bump().start();
  const auto [comments, cond] = TRY(parse_parenthesized());
  GenIf branch{comments, cond, TRY(parse_gen_block())};
  if (TRY(at_else())) {
    if (branch.then_block.has_begin) branch.else_trailing = take_trailing();
    const ElsePreamble preamble = take_else_preamble();
    branch.else_directives = preamble.directives;
    branch.before_else = preamble.comments;
    skip();
    if (at(Kw::If)) {
      branch.before_else_if = take_gap();
      branch.else_if = make(TRY(parse_gen_if()));
    } else {
      branch.else_block = make(TRY(parse_gen_block()));
    }
  }
  branch.range = span_from(start);
  return branch;
}

// `for (genvar i = 0; cond; step) block`
Parsed<GenFor> Parser::parse_gen_for() {
  skip();
  ForComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  GenFor loop{.genvar = eat_kw(Kw::Genvar), .after_genvar = take_gap()};
  loop.init = {.lhs = TRY(parse_unary()),
               .op_comments = sparse(TRY(expect_between_gaps(Sym::Eq))),
               .rhs = TRY(parse_implication())};
  comments.before_first_semi = TRY(expect_after_gap(Sym::Semi));
  comments.after_first_semi = take_gap();
  loop.cond = TRY(parse_implication());
  comments.before_second_semi = TRY(expect_after_gap(Sym::Semi));
  comments.after_second_semi = take_gap();
  loop.step = TRY(parse_for_step());
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  loop.comments = sparse(comments);
  loop.body = TRY(parse_gen_block());
  return loop;
}

// `case (selector) items endcase`
Parsed<GenCase> Parser::parse_gen_case() {
  skip();
  const auto [comments, selector] = TRY(parse_parenthesized());
  auto items = new_list<GenCaseItem>();
  while (!at_body_end(Kw::Endcase)) items.push(TRY(parse_gen_case_item()));
  return GenCase{comments, selector, items.finish(), TRY(close_body(Kw::Endcase))};
}

// `a, b : block`
Parsed<GenCaseItem> Parser::parse_gen_case_item() {
  const std::uint32_t start = here();
  const Meta meta = take_meta();
  const auto [labels, before_colon] = TRY(parse_case_labels());
  GenCaseItem item{meta, labels, before_colon, TRY(parse_gen_block()), span_from(start)};
  take_trailing_into(item.meta);
  return item;
}

}  // namespace vlog_parser::parser
