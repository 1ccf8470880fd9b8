// The loop statements.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `while (cond) body`
Parsed<While> Parser::parse_while() {
  skip();
  const auto [comments, cond] = TRY(parse_condition());
  return While{comments, cond, TRY(body_after_recovery(cond))};
}

// `repeat (count) body`
Parsed<Repeat> Parser::parse_repeat() {
  skip();
  const auto [comments, count] = TRY(parse_condition());
  return Repeat{comments, count, TRY(body_after_recovery(count))};
}

// `do body while (cond)`
Parsed<DoWhile> Parser::parse_do_while() {
  skip();
  const Stmt* body = TRY(parse_body());
  TRY(expect_kw(Kw::While));
  const auto [comments, cond] = TRY(parse_condition());
  return DoWhile{body, comments, cond};
}

// `for (inits; cond; steps) body`
Parsed<For> Parser::parse_for() {
  skip();
  ForHeader header{.comments = {.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()},
                   .inits = new_list<ForInit>(),
                   .steps = new_list<ForStep>()};
  const Token& first = current();
  if (const Parsed<void> read = parse_for_header(header); !read) {
    if (!tolerant()) return base::fail(read.error());
    header.cond = error_expr(first, *read.error());
  }
  header.comments.before_close = gap_before(Sym::RParen);
  TRY(close_after_recovery(header.cond));
  return For{header.inits.finish(), header.cond, header.steps.finish(), sparse(header.comments),
             TRY(body_after_recovery(header.cond))};
}

Parsed<void> Parser::parse_for_header(ForHeader& header) {
  if (!at(Sym::Semi)) {
    do header.inits.push(TRY(parse_for_init()));
    while (eat_sym(Sym::Comma));
  }
  header.comments.before_first_semi = TRY(expect_after_gap(Sym::Semi));
  header.comments.after_first_semi = take_gap();
  if (!at(Sym::Semi)) header.cond = TRY(parse_implication());
  header.comments.before_second_semi = TRY(expect_after_gap(Sym::Semi));
  header.comments.after_second_semi = take_gap();
  if (!at(Sym::RParen)) {
    do header.steps.push(TRY(parse_for_step()));
    while (eat_sym(Sym::Comma));
  }
  return {};
}

// `int i = 0`
Parsed<ForInit> Parser::parse_for_init() {
  ForInit init;
  if (is_builtin_type(current()) || at_typed_declarator()) init.decl_type = make(TRY(parse_opt_data_type()));
  init.comments = take_gap();
  init.assign = {.lhs = TRY(parse_unary()),
                 .op_comments = sparse(TRY(expect_between_gaps(Sym::Eq))),
                 .rhs = TRY(parse_implication())};
  return init;
}

// `i += 2` or `i++`
Parsed<ForStep> Parser::parse_for_step() {
  const std::uint32_t mark = comment_mark();
  const Expr* lhs = TRY(parse_unary());
  if (!is_assign_op(current())) return ForStep{lhs};
  return ForStep{make(SimpleAssign{lhs, current().sym(), sparse(skip_between(mark)), TRY(parse_implication())})};
}

// `foreach (array[i, j]) body`
Parsed<Foreach> Parser::parse_foreach() {
  skip();
  Foreach loop = TRY(parse_foreach_header());
  loop.body = TRY(parse_body());
  return loop;
}

Parsed<Foreach> Parser::parse_foreach_header() {
  ParenComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  const ForeachTarget target = TRY(parse_foreach_target());
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  return Foreach{sparse(comments), target};
}

// Every bracket but the last one before the `)` is a select.
Parsed<const Expr*> Parser::parse_foreach_array() {
  const auto chain = save_chain();
  const Expr* array = TRY(expect_ident_expr());
  while (at(Sym::Dot, Sym::ColonColon) ||
         (at(Sym::LBracket) && !next_of(brackets_.closer_of(current())).is(Sym::RParen))) {
    TRY(add_link());
    array = TRY(parse_postfix_segment(array));
  }
  return array;
}

// `array[i, , j]`
Parsed<ForeachTarget> Parser::parse_foreach_target() {
  const Expr* array = TRY(parse_foreach_array());
  SegmentComments comments{.before_open = TRY(expect_after_gap(Sym::LBracket))};
  auto vars = new_list<ForeachVar>();
  if (!at(Sym::RBracket)) {
    comments.after_open = take_gap();
    do {
      ForeachVar& var = vars.push({.name = {.range = TextRange::empty_at(here())}, .comments_before = take_gap()});
      if (!at(Sym::Comma, Sym::RBracket)) var.name = TRY(expect_name());
      var.comments_after = take_gap();
    } while (eat_sym(Sym::Comma));
  }
  comments.before_close = TRY(expect_after_gap(Sym::RBracket));
  return ForeachTarget{array, vars.finish(), sparse(comments)};
}

}  // namespace vlog_parser::parser
