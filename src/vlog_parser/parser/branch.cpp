// The `if` and `case` statements.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

Parsed<StmtKind> Parser::parse_branch() {
  const Kw qualifier = eat_kw_if(is_branch_qualifier);
  if (at(Kw::If)) return make(TRY(parse_if_stmt(qualifier)));
  return make(TRY(parse_case_stmt(qualifier)));
}

// `if (cond) stmt else stmt`
Parsed<If> Parser::parse_if_stmt(Kw qualifier) {
  skip();
  const auto [comments, cond] = TRY(parse_condition());
  If branch{qualifier, comments, cond, TRY(body_after_recovery(cond))};
  if (TRY(at_else())) {
    const ElsePreamble preamble = take_else_preamble();
    branch.else_directives = preamble.directives;
    branch.else_comments = preamble.comments;
    skip();
    branch.else_stmt = TRY(parse_body());
  }
  return branch;
}

// `case (selector) inside items endcase`
Parsed<Case> Parser::parse_case_stmt(Kw qualifier) {
  if (!is_case_keyword(current())) return expected(spelling(Kw::Case));
  const Kw keyword = bump().kw();
  const auto [comments, selector] = TRY(parse_condition());
  const bool inside = eat_kw(Kw::Inside);
  const auto [items, end_comments] = TRY(parse_case_body());
  return Case{qualifier, keyword, inside, comments, selector, items, end_comments};
}

Parsed<RandCase> Parser::parse_case_body() {
  auto items = new_list<CaseItem>();
  while (!at_body_end(Kw::Endcase)) items.push(TRY(parse_case_item()));
  return RandCase{items.finish(), TRY(close_body(Kw::Endcase))};
}

// `a, b : stmt`
Parsed<CaseItem> Parser::parse_case_item() {
  const std::uint32_t start = here();
  const Meta meta = take_meta();
  const auto [labels, before_colon] = TRY(parse_case_labels());
  CaseItem item{meta, labels, before_colon, make(TRY(parse_stmt_or_recover())), span_from(start)};
  take_trailing_into(item.meta);
  return item;
}

// `a, b :`; after `default` the colon is optional.
Parsed<Parser::CaseLabels> Parser::parse_case_labels() {
  CaseLabels head;
  if (eat_kw(Kw::Default)) {
    head.before_colon = gap_before(Sym::Colon);
    eat_sym(Sym::Colon);
  } else {
    head.labels = TRY(parse_expr_list(Sym::Colon));
    TRY(expect_sym(Sym::Colon));
  }
  return head;
}

}  // namespace vlog_parser::parser
