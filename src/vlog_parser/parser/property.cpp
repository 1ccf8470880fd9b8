// Property and sequence expressions. Most of their words are not reserved, and count only where they can stand.
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

// Higher binds tighter.
constexpr int Loosest = 0;
constexpr int NotPrecedence = 7;
constexpr int DelayPrecedence = 11;

struct PropOperator {
  std::string_view text;
  int precedence;
  int rhs_precedence;  // `Loosest` takes in everything to its right
  int tokens = 1;
};

constexpr PropOperator WordOperators[] = {
    {"throughout", 10, 10},
    {"within", 9, 10},
    {"intersect", 8, 9},
    {"and", 6, 7},
    {"or", 5, 6},
    {"iff", 4, Loosest},
    {"until", 3, Loosest},
    {"s_until", 3, Loosest},
    {"until_with", 3, Loosest},
    {"s_until_with", 3, Loosest},
    {"implies", 3, Loosest},
};

// The lexer knows none of these four; here their symbols need not touch.
std::optional<PropOperator> implication_at(const Token& first) {
  const Token& second = next_of(first);
  if (first.is(Sym::Pipe) && second.is(Sym::Arrow)) return PropOperator{"|->", 2, Loosest, 2};
  if (first.is(Sym::PipeEq) && second.is(Sym::Greater)) return PropOperator{"|=>", 2, Loosest, 2};
  if (first.is(Sym::Hash) && is_any(second, Sym::Minus, Sym::Eq) && next_of(second).is(Sym::Hash)) {
    return PropOperator{second.is(Sym::Minus) ? "#-#" : "#=#", 2, Loosest, 3};
  }
  return std::nullopt;
}

std::optional<PropOperator> operator_at(const TokenList& tokens, const Token& token) {
  if (token.is(Sym::HashHash)) return PropOperator{{}, DelayPrecedence, DelayPrecedence + 1};
  if (const std::optional<PropOperator> op = implication_at(token)) {
    return std::all_of(&token, &token + op->tokens - 1, touches_next) ? op : std::nullopt;
  }
  const PropOperator* word = std::ranges::find(WordOperators, tokens.text(token), &PropOperator::text);
  return word == std::end(WordOperators) ? std::nullopt : std::optional(*word);
}

bool is_any_word(const TokenList& tokens, const Token& token, std::initializer_list<std::string_view> words) {
  return token.is(TokenKind::Ident) && std::ranges::find(words, tokens.text(token)) != words.end();
}

bool is_abort(const TokenList& tokens, const Token& token) {
  return is_any_word(tokens, token, {"accept_on", "reject_on", "sync_accept_on", "sync_reject_on"});
}
bool is_temporal_word(const TokenList& tokens, const Token& token) {
  return is_any_word(tokens, token, {"s_always", "eventually", "s_eventually"});
}
bool is_call_operator(const TokenList& tokens, const Token& token) {
  return is_any_word(tokens, token, {"strong", "weak", "first_match"});
}

// Directly inside parentheses it shows that they hold more than an expression.
bool marks_property(const TokenList& tokens, const Token& token) {
  if (token.is(Sym::LBracket)) return is_any(next_of(token), Sym::Star, Sym::Eq, Sym::Arrow);
  return is_any(token, Sym::Comma, Sym::At, Kw::If, Kw::Not, Kw::Case, Kw::Disable) || implication_at(token) ||
         operator_at(tokens, token) || is_abort(tokens, token) || is_temporal_word(tokens, token) ||
         is_call_operator(tokens, token);
}

}  // namespace

// `@(clock) disable iff (reset) prop`
Parsed<PropSpec> Parser::parse_prop_spec() {
  // The links of a property add up through all its parentheses, and end with it.
  const auto chain = save_chain();
  return parse_clocked_prop();
}

Parsed<PropSpec> Parser::parse_clocked_prop() {
  PropSpec spec{.leading = take_gap()};
  if (eat_sym(Sym::At)) spec.clock = make(TRY(parse_sens_list()));
  if (at_disable_iff()) spec.disable = make(TRY(parse_disable_iff(Parens::Required)));
  spec.before_prop = take_gap();
  spec.prop = TRY(parse_prop_expr(Loosest));
  return spec;
}

Parsed<DisableIff> Parser::parse_disable_iff(Parens parens) {
  DisableIff disable{.before_disable = take_gap(), .after_disable = skip_and_take_gap()};
  TRY(expect_kw(Kw::Iff));
  disable.after_iff = take_gap();
  disable.parens = parens == Parens::Required || at(Sym::LParen);
  if (disable.parens) {
    TRY(expect_sym(Sym::LParen));
    disable.after_open = take_gap();
  }
  disable.cond = TRY(parse_implication());
  if (at_word("dist") && peek().is(Sym::LBrace)) disable.cond = TRY(parse_dist(disable.cond, take_gap()));
  if (disable.parens) disable.before_close = TRY(expect_after_gap(Sym::RParen));
  return disable;
}

Parsed<const Prop*> Parser::parse_prop_expr(int min_precedence) {
  const auto nesting = TRY(nest());
  const std::uint32_t mark = comment_mark();
  const Prop* lhs = TRY(parse_prop_operand(min_precedence));
  for (auto op = operator_at(tokens_, current()); op && op->precedence >= min_precedence;
       op = operator_at(tokens_, current())) {
    TRY(add_link());
    PropBinary binary{.lhs = lhs, .op = op->text};
    const Comments before = take_around(mark);
    if (at(Sym::HashHash)) {
      binary.delay = make(TRY(parse_cycle_delay()));
    } else {
      for (int token = 0; token < op->tokens; ++token) skip();
    }
    binary.op_comments = sparse(LabelComments{before, take_around(mark)});
    binary.rhs = TRY(parse_prop_expr(op->rhs_precedence));
    lhs = prop_at(binary, lhs->range.start);
  }
  return lhs;
}

Parsed<const Prop*> Parser::parse_prop_operand(int min_precedence) {
  const std::uint32_t start = here();
  if (at(Kw::If)) return prop_at(TRY(parse_prop_if()), start);
  if (at(Kw::Case)) return prop_at(TRY(parse_prop_case()), start);
  if (is_abort(tokens_, current())) return prop_at(TRY(parse_prop_abort()), start);
  if (at(Kw::Always) || is_temporal_word(tokens_, current())) return prop_at(TRY(parse_prop_unary(Loosest)), start);
  if (min_precedence <= NotPrecedence && (at(Kw::Not) || is_any_word(tokens_, current(), {"nexttime", "s_nexttime"}))) {
    return prop_at(TRY(parse_prop_unary(NotPrecedence)), start);
  }
  if (min_precedence <= DelayPrecedence && at(Sym::HashHash)) {
    return prop_at(PropDelay{TRY(parse_cycle_delay()), take_gap(), TRY(parse_prop_expr(DelayPrecedence))}, start);
  }
  const Prop* operand = TRY(parse_prop_primary());
  while (at_repeat_bracket()) {
    TRY(add_link());
    operand = prop_at(TRY(parse_repetition(operand)), start);
  }
  return operand;
}

// `not p`, `s_eventually [2:5] p`
Parsed<PropUnary> Parser::parse_prop_unary(int operand_precedence) {
  const Token& op = bump();
  PropUnary unary{.op = text_of(op), .after_op = take_gap()};
  if (at(Sym::LBracket) && !op.is(Kw::Not)) {
    unary.bounds = make(TRY(parse_sva_bounds(skip_and_take_gap())));
    unary.after_bounds = take_gap();
  }
  unary.operand = TRY(parse_prop_expr(operand_precedence));
  return unary;
}

// `(prop)`, `strong(prop)` or an expression
Parsed<const Prop*> Parser::parse_prop_primary() {
  const std::uint32_t start = here();
  if (at_paren_prop()) return prop_at(TRY(parse_paren_prop()), start);
  if (is_call_operator(tokens_, current()) && peek().is(Sym::LParen)) {
    return prop_at(PropCall{text_of(bump()), take_gap(), TRY(parse_paren_prop())}, start);
  }
  const Expr* expr = TRY(parse_implication());
  return make(Prop{expr, expr->range});
}

bool Parser::at_paren_prop() {
  if (!at(Sym::LParen)) return false;
  // In `((a ##1 b))` the innermost parentheses decide.
  const Token* open = &current();
  while (next_of(*open).is(Sym::LParen) &&
         &next_of(brackets_.any_closer_of(next_of(*open))) == &brackets_.any_closer_of(*open)) {
    ++open;
  }
  const Token& close = brackets_.any_closer_of(*open);
  for (const Token* token = &next_of(*open); token != &close; token = &next_of(*token)) {
    if (marks_property(tokens_, *token)) return true;
    if (opens_bracket(*token)) token = &brackets_.any_closer_of(*token);
  }
  return false;
}

// `(@(clock) prop, match items)`
Parsed<ParenProp> Parser::parse_paren_prop() {
  ParenProp paren{.after_open = skip_and_take_gap()};
  const std::uint32_t start = here();
  const bool clocked = at(Sym::At) || at_disable_iff();
  paren.inner = clocked ? prop_at(TRY(parse_clocked_prop()), start) : TRY(parse_prop_expr(Loosest));
  paren.match_items = TRY(parse_match_items());
  paren.before_close = TRY(expect_after_gap(Sym::RParen));
  return paren;
}

// `keyword (cond)`, with the comments after the `)`
Parsed<Parser::Parenthesized> Parser::parse_prop_condition() {
  skip();
  const auto [inner, cond] = TRY(parse_parenthesized());
  ParenComments comments = *inner;
  comments.after_close = take_gap();
  return Parenthesized{sparse(comments), cond};
}

// `if (cond) prop else prop`
Parsed<PropIf> Parser::parse_prop_if() {
  const auto [comments, cond] = TRY(parse_prop_condition());
  PropIf branch{comments, cond, TRY(parse_prop_expr(Loosest))};
  if (at(Kw::Else)) {
    branch.before_else = take_gap();
    branch.after_else = skip_and_take_gap();
    branch.else_prop = TRY(parse_prop_expr(Loosest));
  }
  return branch;
}

// `accept_on (cond) prop`
Parsed<PropAbort> Parser::parse_prop_abort() {
  const std::string_view keyword = text_of(current());
  const auto [comments, cond] = TRY(parse_prop_condition());
  return PropAbort{keyword, comments, cond, TRY(parse_prop_expr(Loosest))};
}

// `case (subject) items endcase`
Parsed<PropCase> Parser::parse_prop_case() {
  skip();
  const auto [comments, subject] = TRY(parse_parenthesized());
  auto items = new_list<PropCaseItem>();
  while (!at(Kw::Endcase, TokenKind::Eof)) items.push(TRY(parse_prop_case_item()));
  const Comments before_endcase = take_dangling();
  TRY(expect_kw(Kw::Endcase));
  return PropCase{comments, subject, items.finish(), before_endcase};
}

// `a, b : prop;`, where the colon is optional
Parsed<PropCaseItem> Parser::parse_prop_case_item() {
  const std::uint32_t start = here();
  PropCaseItem item{.meta = take_meta(), .is_default = eat_kw(Kw::Default)};
  if (!item.is_default) {
    auto labels = new_list<ExprItem>();
    do {
      ExprItem& label = labels.push(TRY(parse_expr_item()));
      if (at(Sym::Colon, Sym::Comma)) take_before(label.meta);
    } while (eat_sym(Sym::Comma));
    item.labels = labels.finish();
  }
  if (at(Sym::Colon)) {
    item.before_colon = take_gap();
    item.after_colon = skip_and_take_gap();
  }
  item.body = TRY(parse_prop_expr(Loosest));
  item.before_semi = TRY(expect_after_gap(Sym::Semi));
  item.range = span_from(start);
  return item;
}

}  // namespace vlog_parser::parser
