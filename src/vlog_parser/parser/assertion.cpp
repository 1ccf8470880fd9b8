// Assertions, and the declarations of properties and sequences. What is beyond the grammar is kept as text.
#include <span>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

// Something that only a property has; without it `expect (...)` may be the call of a task.
bool marks_expect_property(const TokenList& tokens, const Token& token) {
  const Token& next = next_of(token);
  return token.is(Sym::HashHash) || is_word(tokens, token, "throughout") ||
         (token.is(Kw::Disable) && next.is(Kw::Iff)) || (token.is(Sym::PipeEq) && next.is(Sym::Greater)) ||
         (token.is(Sym::Pipe) && next.is(Sym::Arrow)) || (token.is(Sym::At) && next.is(Sym::LParen));
}

}  // namespace

bool Parser::at_concurrent_assertion() const {
  const Token& keyword = at_label() ? peek(2) : current();
  const Token& kind = next_of(keyword);
  if (kind.is(Kw::Sequence)) return keyword.is(Kw::Cover);
  return kind.is(Kw::Property) && (is_any(keyword, Kw::Assert, Kw::Assume, Kw::Cover) || is_word(keyword, "restrict"));
}

bool Parser::at_expect_property() {
  if (!peek().is(Sym::LParen) || !at_word("expect")) return false;
  for (const Token& token : std::span(&peek(), &brackets_.closer_of(peek()))) {
    if (!may_look_further()) break;
    if (marks_expect_property(tokens_, token)) return true;
  }
  return false;
}

template <class Kind>
Parsed<Kind> Parser::parse_assertion() {
  if (const auto structured = attempt([this] { return parse_assertion_decl(); })) {
    ++counters_.assertions_structured;
    return make(*structured);
  }
  ++counters_.assertions_verbatim;
  return make(TRY(parse_verbatim_assertion()));
}

Parsed<ItemKind> Parser::parse_assertion_item() { return parse_assertion<ItemKind>(); }

Parsed<StmtKind> Parser::parse_assertion_stmt() { return parse_assertion<StmtKind>(); }

// `label : assert property (spec) action`
Parsed<AssertionDecl> Parser::parse_assertion_decl() {
  AssertionDecl decl{.label = take_leading_label(), .keyword = text_of(bump())};
  if (at(Kw::Property, Kw::Sequence)) {
    decl.kind_comments = take_gap();
    decl.kind_keyword = bump().kw();
  }
  ParenComments comments{.before_open = TRY(expect_after_gap(Sym::LParen)), .after_open = take_gap()};
  decl.spec = TRY(parse_prop_spec());
  comments.before_close = TRY(expect_after_gap(Sym::RParen));
  decl.paren_comments = sparse(comments);
  decl.action = TRY(parse_action_block());
  return decl;
}

// `;`, or `stmt else stmt` with at least one of the two
Parsed<ActionBlock> Parser::parse_action_block() {
  if (at(Sym::Semi)) return ActionBlock{.semi_comments = TRY(expect_after_gap(Sym::Semi))};
  ActionBlock action;
  if (!at(Kw::Else)) action.pass_stmt = TRY(parse_body());
  if (at(Kw::Else)) {
    action.else_before = take_gap();
    action.else_after = skip_and_take_gap();
    action.else_stmt = TRY(parse_body());
  }
  return action;
}

Parsed<Verbatim> Parser::parse_verbatim_assertion() {
  const Token& first = current();
  take_leading_label();
  if (!is_word(bump(), "expect")) TRY(expect_kw(Kw::Property));
  if (!at(Sym::LParen)) return expected(spelling(Sym::LParen));
  TRY(skip_balanced());
  if (!at(Kw::Else)) TRY(skip_action_stmt());
  if (eat_kw(Kw::Else)) TRY(skip_action_stmt());
  return Verbatim{verbatim_since(first)};
}

// An `else` after a block or a macro is skipped too, with its statement.
Parsed<void> Parser::skip_action_stmt() {
  do {
    const bool ended_with_semi = TRY(skip_stmt_tokens());
    if (ended_with_semi) break;
  } while (eat_kw(Kw::Else));
  return {};
}

// Passes a macro, or the tokens up to a `;` or the end of a block; whether it was a `;`.
Parsed<bool> Parser::skip_stmt_tokens() {
  if (current().is_macro() && (TRY(parse_macro_call()).has_semi || !at(TokenKind::Symbol))) return false;
  int blocks = 0;
  while (blocks > 0 || !eat_sym(Sym::Semi)) {
    if (at_eof() || (blocks == 0 && closes_block(current()))) return expected(spelling(Sym::Semi));
    if (opens_bracket(current())) {
      TRY(skip_balanced());
      continue;
    }
    const Token& token = bump();
    blocks += opens_block(token) - closes_block(token);
    if (blocks == 0 && closes_block(token)) {
      TRY(parse_label_with());
      return false;
    }
  }
  return true;
}

// `assert (cond) stmt else stmt`
Parsed<ImmediateAssert> Parser::parse_immediate_assert() {
  const Kw keyword = bump().kw();
  const auto [comments, cond] = TRY(parse_parenthesized());
  ImmediateAssert assertion{keyword, comments, cond};
  if (!at(Kw::Else)) {
    assertion.pass_stmt = TRY(parse_body_or_semi());
    if (!assertion.pass_stmt) return assertion;
  }
  assertion.else_before = gap_before(Kw::Else);
  if (eat_kw(Kw::Else)) assertion.else_stmt = TRY(parse_body());
  return assertion;
}

Parsed<ItemKind> Parser::parse_prop_seq_decl() {
  const Kw closer = at(Kw::Sequence) ? Kw::Endsequence : Kw::Endproperty;
  if (const auto structured = attempt([&] { return parse_structured_prop_seq(closer); })) {
    ++counters_.prop_seq_structured;
    return make(*structured);
  }
  ++counters_.prop_seq_verbatim;
  const Token& first = bump();
  while (!at(closer, TokenKind::Eof)) skip();
  return make(TRY(finish_opaque_block(first, closer)));
}

// `property name(ports); locals spec; endproperty : name`
Parsed<PropSeqDecl> Parser::parse_structured_prop_seq(Kw closer) {
  PropSeqDecl decl{.keyword = current().kw(), .name_comments = skip_and_take_gap(), .name = TRY(expect_name())};
  if (at(Sym::LParen)) {
    const Restore types_allowed(seq_prop_types_, true);
    // A formal whose default is a sequence, `sequence s = a ##1 b`, is no expression. Repaired, it would leave a
    // false diagnostic and a stray element; failing, it keeps the whole declaration as text, as a strict parse does.
    const Restore<Mode> strict = strictly();
    decl.ports_comments = take_gap();
    decl.ports = TRY(parse_tf_ports());
  }
  decl.header_semi_comments = TRY(expect_after_gap(Sym::Semi));
  decl.locals = TRY(parse_prop_locals());
  decl.spec = TRY(parse_prop_spec());
  decl.body_semi_comments = gap_before(Sym::Semi);
  decl.body_semi = eat_sym(Sym::Semi);
  decl.end_comments = take_dangling();
  TRY(expect_kw(closer));
  decl.end_label = TRY(parse_label_with());
  return decl;
}

Parsed<List<Item>> Parser::parse_prop_locals() {
  auto locals = new_list<Item>();
  while (at(Kw::Var) || is_builtin_type(current()) || at_typed_declarator()) {
    const std::uint32_t start = here();
    const Meta meta = take_meta();
    locals.push({make(TRY(parse_data_decl())), span_from(start), meta});
  }
  return locals.finish();
}

// `default disable iff cond;`
Parsed<ItemKind> Parser::parse_default_disable_item() {
  const std::optional<DisableIff> structured = attempt([this]() -> Parsed<DisableIff> {
    skip();
    DisableIff disable = TRY(parse_disable_iff(Parens::Optional));
    disable.before_semi = TRY(expect_after_gap(Sym::Semi));
    return disable;
  });
  if (structured) return make(*structured);
  const Token& first = bump();
  TRY(expect_kw(Kw::Disable));
  TRY(expect_kw(Kw::Iff));
  TRY(skip_to_semi());
  return make(Verbatim{verbatim_since(first)});
}

}  // namespace vlog_parser::parser
