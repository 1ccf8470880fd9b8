// Constraints. A block that is beyond this grammar is no error: it is kept as text.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

// Before anything else `soft` is a name, as in `soft - x == 1`.
bool begins_soft_operand(const Token& token) {
  return is_any(token, TokenKind::Ident, TokenKind::SystemIdent, TokenKind::Number, TokenKind::String, Sym::LBrace,
                Sym::Tilde, Sym::Bang, Sym::LParen);
}

}  // namespace

Parsed<ItemKind> Parser::parse_constraint() {
  if (const auto structured = attempt([this] { return parse_constraint_decl(); })) return make(*structured);
  ++counters_.constraints_verbatim;
  const Token& first = current();
  TRY(parse_constraint_header());
  if (!at(Sym::LBrace)) return expected(spelling(Sym::LBrace));
  TRY(skip_balanced());
  eat_sym(Sym::Semi);
  return make(Verbatim{verbatim_since(first)});
}

// `static constraint cls::name`
Parsed<ConstraintDecl> Parser::parse_constraint_header() {
  const List<Qualifier> qualifiers = take_member_prefix();
  const Comments keyword_comments = skip_and_take_gap();
  const auto [scope, name] = TRY(parse_method_name());
  return ConstraintDecl{qualifiers, keyword_comments, scope, name, take_gap()};
}

Parsed<ConstraintDecl> Parser::parse_constraint_decl() {
  ConstraintDecl decl = TRY(parse_constraint_header());
  if (!at(Sym::Semi)) decl.body = make(TRY(parse_constraint_block()));
  decl.semi_comments = gap_before(Sym::Semi);
  decl.has_semi = eat_sym(Sym::Semi);
  return decl;
}

// `{ items }`
Parsed<ConstraintSet> Parser::parse_constraint_block() {
  const auto nesting = TRY(nest());
  const std::uint32_t start = here();
  TRY(expect_sym(Sym::LBrace));
  auto items = new_list<ConstraintItem>();
  while (!at(Sym::RBrace, TokenKind::Eof)) items.push(TRY(parse_constraint_item()));
  const Comments end_comments = take_dangling();
  TRY(expect_sym(Sym::RBrace));
  return ConstraintSet{
      .items = items.finish(), .end_comments = end_comments, .range = span_from(start), .braced = true};
}

// A block, or one item.
Parsed<ConstraintSet> Parser::parse_constraint_set() {
  if (at(Sym::LBrace)) return parse_constraint_block();
  const auto nesting = TRY(nest());
  const ConstraintItem* only = make(TRY(parse_constraint_item()));
  return ConstraintSet{.items = {only, 1}, .range = only->range};
}

Parsed<ConstraintItem> Parser::parse_constraint_item() {
  const std::uint32_t start = here();
  Meta meta = take_meta();
  const ConstraintItemKind kind = TRY(parse_constraint_item_kind());
  const bool needs_semi = kind.is<ConstraintExpr, SolveBefore, ConstraintUnique, DisableSoft>();
  const Comments semi_comments = needs_semi ? TRY(expect_after_gap(Sym::Semi)) : Comments{};
  take_trailing_into(meta);
  return ConstraintItem{kind, span_from(start), meta, semi_comments};
}

Parsed<ConstraintItemKind> Parser::parse_constraint_item_kind() {
  if (at(TokenKind::Directive)) return make(Directive{take_raw_text()});
  if (eat_sym(Sym::Semi)) return make(Empty{});
  if (at(Kw::If)) return make(TRY(parse_constraint_if()));
  if (at(Kw::Foreach)) return make(TRY(parse_constraint_foreach()));
  if (at(Kw::Disable) && is_word(peek(), "soft")) {
    skip();
    return make(DisableSoft{sparse(skip_between_gaps()), TRY(parse_implication())});
  }
  if (at(Kw::Unique) && peek().is(Sym::LBrace))
    return make(ConstraintUnique{skip_and_take_gap(), TRY(parse_value_set())});
  if (at_word("solve") && peek().is(TokenKind::Ident)) return make(TRY(parse_solve_before()));
  if (at_word("soft") && begins_soft_operand(peek())) {
    return make(
        ConstraintExpr{.soft = true, .soft_comments = skip_and_take_gap(), .expr = TRY(parse_constraint_expr())});
  }

  const std::uint32_t mark = comment_mark();
  const Expr* expr = TRY(parse_constraint_expr());
  if (!at(Sym::Arrow) || expr->is<Dist>()) return make(ConstraintExpr{.expr = expr});
  return make(ConstraintImplies{expr, sparse(skip_between(mark)), TRY(parse_constraint_set())});
}

// `a dist {...}` or `a <-> b`. A `->` is left to the caller: a set of constraints follows it, not an operand.
Parsed<const Expr*> Parser::parse_constraint_expr() {
  const auto chain = save_chain();
  const std::uint32_t mark = comment_mark();
  const Expr* expr = TRY(parse_ternary());
  if (at_word("dist") && peek().is(Sym::LBrace)) return parse_dist(expr, take_gap());
  while (at(Sym::Equiv)) {
    TRY(add_link());
    const LabelComments comments = skip_between(mark);
    expr = TRY(expr_at(Binary{expr, Sym::Equiv, TRY(parse_ternary()), sparse(comments)}, expr->range.start));
  }
  return expr;
}

// `if (cond) set else set`
Parsed<ConstraintIf> Parser::parse_constraint_if() {
  skip();
  const auto [comments, cond] = TRY(parse_parenthesized());
  ConstraintIf branch{with_gap_before_brace(*comments), cond, TRY(parse_constraint_set())};
  if (at(Kw::Else)) {
    branch.else_comments = take_dangling();
    skip();
    if (at(Sym::LBrace, Kw::If)) branch.else_body_comments = take_gap();
    branch.else_set = make(TRY(parse_constraint_set()));
  }
  return branch;
}

// `foreach (array[i]) set`
Parsed<ConstraintForeach> Parser::parse_constraint_foreach() {
  skip();
  const Foreach header = TRY(parse_foreach_header());
  return ConstraintForeach{with_gap_before_brace(*header.paren_comments), header.target, TRY(parse_constraint_set())};
}

Sparse<ParenComments> Parser::with_gap_before_brace(ParenComments comments) {
  comments.after_close = gap_before(Sym::LBrace);
  return sparse(comments);
}

// `solve a, b before c`
Parsed<SolveBefore> Parser::parse_solve_before() {
  skip();
  SolveBefore order{.solve = TRY(parse_items_by(&Parser::parse_ternary))};
  if (!at_word("before")) return expected("before");
  order.before_comments = take_gap();
  skip();
  order.before = TRY(parse_items_by(&Parser::parse_ternary));
  return order;
}

// `dist {a := 1, [b:c] :/ 2}`
Parsed<const Expr*> Parser::parse_dist(const Expr* lhs, Comments before_dist) {
  const LabelComments comments{before_dist, skip_and_take_gap()};
  TRY(expect_sym(Sym::LBrace));
  auto items = new_list<DistItem>();
  do items.push(TRY(parse_dist_item()));
  while (eat_comma_after(items.back().meta));
  take_before(items.back().meta);
  TRY(expect_sym(Sym::RBrace));
  return expr_at(Dist{lhs, sparse(comments), items.finish()}, lhs->range.start);
}

Parsed<DistItem> Parser::parse_dist_item() {
  DistItem item{.meta = take_meta(), .value = TRY(parse_value_or_range())};
  if (at(Sym::Colon) && is_any(peek(), Sym::Eq, Sym::Slash) && touches_next(current())) {
    const Comments before = take_gap();
    item.weight_op = tokens_.text().substr(bump().start(), 2);
    item.weight_comments = sparse(LabelComments{before, skip_and_take_gap()});
    item.weight = TRY(parse_ternary());
  }
  item.range = span_from(item.value->range.start);
  return item;
}

}  // namespace vlog_parser::parser
