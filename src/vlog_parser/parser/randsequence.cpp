// The `randsequence` statement.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `randsequence (main) productions endsequence`
Parsed<RandSequence> Parser::parse_randsequence() {
  skip();
  RandSequence sequence;
  ParenComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  if (at(TokenKind::Ident)) sequence.main = TRY(expect_name());
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  sequence.paren_comments = sparse(comments);
  auto productions = new_list<Production>();
  while (!at_body_end(Kw::Endsequence)) productions.push(TRY(parse_production()));
  sequence.productions = productions.finish();
  sequence.before_end = take_dangling();
  TRY(expect_closer(Kw::Endsequence));
  return sequence;
}

// `type name(ports) : rule | rule;`
Parsed<Production> Parser::parse_production() {
  const std::uint32_t start = here();
  Production production{.meta = take_meta()};
  if (is_builtin_type(current()) || (at(TokenKind::Ident) && peek().is(TokenKind::Ident))) {
    production.return_type = make(TRY(parse_opt_data_type()));
  }
  production.name = TRY(expect_name());
  production.ports = TRY(parse_tf_ports());
  production.before_colon = TRY(expect_after_gap(Sym::Colon));
  auto rules = new_list<Alternative>();
  rules.push(TRY(parse_alternative({})));
  while (at(Sym::Pipe)) rules.push(TRY(parse_alternative(TRY(expect_after_gap(Sym::Pipe)))));
  production.rules = rules.finish();
  production.range = span_from(start);
  production.before_semi = TRY(expect_after_gap(Sym::Semi));
  take_trailing_into(production.meta);
  return production;
}

// `items := weight`
Parsed<Alternative> Parser::parse_alternative(Comments before_bar) {
  Alternative rule{.before_bar = before_bar, .leading = take_gap(), .items = TRY(parse_prod_items())};
  if (at(Sym::Colon) && peek().is(Sym::Eq) && touches_next(current())) {
    rule.before_weight = take_gap();
    skip();
    rule.weight = make(TRY(parse_weight()));
  }
  return rule;
}

// `= value { code }`. The value has no operators, because a `|` after it begins the next rule.
Parsed<Weight> Parser::parse_weight() {
  Weight weight{.after_assign = skip_and_take_gap(), .value = TRY(parse_postfix())};
  if (at(Sym::LBrace)) weight.code = make(TRY(parse_rs_code_block()));
  return weight;
}

Parsed<List<ProdItem>> Parser::parse_prod_items() {
  auto items = new_list<ProdItem>();
  do items.push(TRY(parse_prod_item()));
  while (at(TokenKind::Ident, Sym::LBrace, Kw::If, Kw::Repeat, Kw::Case, Kw::Rand));
  return items.finish();
}

Parsed<ProdItem> Parser::parse_prod_item() {
  const auto nesting = TRY(nest());
  if (at(Sym::LBrace)) return ProdItem{make(TRY(parse_rs_code_block()))};
  if (at(Kw::If)) return ProdItem{make(TRY(parse_prod_if()))};
  if (at(Kw::Repeat)) return ProdItem{make(TRY(parse_prod_repeat()))};
  if (at(Kw::Case)) return ProdItem{make(TRY(parse_prod_case()))};
  if (at(Kw::Rand)) return ProdItem{make(TRY(parse_rand_join()))};
  return ProdItem{make(TRY(parse_prod_call()))};
}

// `(expr)`; the comments inside stay pending.
Parsed<const Expr*> Parser::parse_prod_condition() {
  TRY(expect_sym(Sym::LParen));
  const Expr* expr = TRY(parse_implication());
  TRY(expect_sym(Sym::RParen));
  return expr;
}

// `if (cond) item else item`
Parsed<ProdIf> Parser::parse_prod_if() {
  ProdIf branch{.before_open = skip_and_take_gap(),
                .cond = TRY(parse_prod_condition()),
                .then_item = make(TRY(parse_prod_item()))};
  if (at(Kw::Else)) {
    branch.before_else = take_dangling();
    branch.after_else = skip_and_take_gap();
    branch.else_item = make(TRY(parse_prod_item()));
  }
  return branch;
}

// `repeat (count) item`
Parsed<ProdRepeat> Parser::parse_prod_repeat() {
  return ProdRepeat{skip_and_take_gap(), TRY(parse_prod_condition()), make(TRY(parse_prod_item()))};
}

// `case (subject) arms endcase`
Parsed<ProdCase> Parser::parse_prod_case() {
  ProdCase choice{.before_open = skip_and_take_gap(), .subject = TRY(parse_prod_condition())};
  auto arms = new_list<ProdCaseItem>();
  while (!at_body_end(Kw::Endcase)) arms.push(TRY(parse_rs_case_item()));
  choice.arms = arms.finish();
  choice.before_end = take_dangling();
  TRY(expect_closer(Kw::Endcase));
  return choice;
}

// `a, b : item;`; after `default` the colon is optional.
Parsed<ProdCaseItem> Parser::parse_rs_case_item() {
  const std::uint32_t start = here();
  ProdCaseItem arm{.meta = take_meta(), .is_default = eat_kw(Kw::Default)};
  if (!arm.is_default) arm.labels = TRY(parse_expr_list(Sym::Colon));
  arm.before_colon = gap_before(Sym::Colon);
  if (!eat_sym(Sym::Colon) && !arm.is_default) return make_error("expected `:` in a randsequence case arm");
  arm.after_colon = take_gap();
  arm.item = make(TRY(parse_prod_item()));
  arm.range = span_from(start);
  arm.before_semi = TRY(expect_after_gap(Sym::Semi));
  take_trailing_into(arm.meta);
  return arm;
}

// `rand join (bias) items`
Parsed<RandJoin> Parser::parse_rand_join() {
  RandJoin join{.after_rand = skip_and_take_gap()};
  TRY(expect_kw(Kw::Join));
  if (at(Sym::LParen)) join.join_expr = TRY(parse_prod_condition());
  join.items = TRY(parse_prod_items());
  return join;
}

// `name` or `name(args)`
Parsed<ProdCall> Parser::parse_prod_call() {
  ProdCall call{.name = TRY(expect_name()), .before_args = gap_before(Sym::LParen), .has_parens = eat_sym(Sym::LParen)};
  if (call.has_parens) {
    if (!at(Sym::RParen)) call.args = TRY(parse_expr_list(Sym::RParen));
    TRY(expect_sym(Sym::RParen));
  }
  return call;
}

// `{ statements }`
Parsed<CodeBlock> Parser::parse_rs_code_block() {
  skip();
  auto stmts = new_list<Stmt>();
  while (!at(Sym::RBrace, TokenKind::Eof)) stmts.push(TRY(parse_stmt_or_recover()));
  const Comments before_close = take_dangling();
  TRY(expect_sym(Sym::RBrace));
  return CodeBlock{stmts.finish(), before_close};
}

}  // namespace vlog_parser::parser
