// The bins of coverpoints and crosses.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

std::optional<BinKind> bin_kind_of(const TokenList& tokens, const Token& token) {
  if (is_word(tokens, token, "bins")) return BinKind::Bins;
  if (is_word(tokens, token, "ignore_bins")) return BinKind::IgnoreBins;
  if (is_word(tokens, token, "illegal_bins")) return BinKind::IllegalBins;
  return std::nullopt;
}

}  // namespace

// `wildcard bins name[4] = spec with (expr) iff (expr)`
Parsed<BinDecl> Parser::parse_bin_decl(BinsOf owner) {
  const bool wildcard = at_word("wildcard");
  const Comments after_wildcard = wildcard ? skip_and_take_gap() : Comments{};
  const std::optional<BinKind> kind = bin_kind_of(tokens_, current());
  if (!kind) return make_error("expected `bins`, `ignore_bins` or `illegal_bins`");
  return BinDecl{.wildcard = wildcard,
                 .after_wildcard = after_wildcard,
                 .kind = *kind,
                 .after_keyword = skip_and_take_gap(),
                 .name = TRY(expect_name()),
                 .array = TRY(parse_bin_array()),
                 .eq_comments = sparse(TRY(expect_between_gaps(Sym::Eq))),
                 .spec = TRY(parse_bin_spec(owner)),
                 .with = TRY(parse_cover_clause(Kw::With)),
                 .iff = TRY(parse_cover_clause(Kw::Iff))};
}

// `[]` or `[size]`
Parsed<const BinArray*> Parser::parse_bin_array() {
  if (!at(Sym::LBracket)) return nullptr;
  SegmentComments comments{.before_open = take_gap(), .after_open = skip_and_take_gap()};
  const Expr* size = at(Sym::RBracket) ? nullptr : TRY(parse_implication());
  comments.before_close = TRY(expect_after_gap(Sym::RBracket));
  return make(BinArray{size, sparse(comments)});
}

Parsed<BinSpec> Parser::parse_bin_spec(BinsOf owner) {
  if (eat_kw(Kw::Default)) {
    const Comments before_sequence = gap_before(Kw::Sequence);
    if (eat_kw(Kw::Sequence)) return make(BinDefaultSequence{before_sequence});
    return make(BinDefault{});
  }
  if (at(Sym::LBrace)) return make(BinValues{TRY(parse_value_set())});
  if (at(Sym::LParen) && owner == BinsOf::Coverpoint) {
    auto sets = new_list<TransSet>();
    do sets.push(TRY(parse_trans_set()));
    while (eat_comma_after(sets.back().meta));
    return make(BinTransitions{sets.finish()});
  }
  // All operators of a selection make one chain, through any parentheses, and so bound its height.
  const auto chain = save_chain();
  return TRY(parse_select_expr());
}

// `(a, b => c [* 2] => d)`
Parsed<TransSet> Parser::parse_trans_set() {
  const std::uint32_t start = here();
  const Meta meta = take_meta();
  TRY(expect_sym(Sym::LParen));
  auto steps = new_list<TransRange>();
  for (LabelComments arrow;; arrow = skip_between_gaps()) {
    steps.push({sparse(arrow), TRY(parse_items_by(&Parser::parse_value_or_range)), TRY(parse_trans_repeat())});
    if (!at(Sym::FatArrow)) break;
  }
  return TransSet{meta, steps.finish(), TRY(expect_after_gap(Sym::RParen)), span_from(start)};
}

// `[* 2]`, `[-> 2:4]`, `[= 2]`
Parsed<const TransRepeat*> Parser::parse_trans_repeat() {
  if (!at_repeat_bracket()) return nullptr;
  SegmentComments comments{.before_open = take_gap(), .after_open = skip_and_take_gap()};
  TransRepeat repeat{.op = current().sym(), .after_op = skip_and_take_gap(), .lo = TRY(parse_implication())};
  if (at(Sym::Colon)) {
    comments.before_sep = take_gap();
    comments.after_sep = skip_and_take_gap();
    repeat.hi = TRY(parse_implication());
  }
  comments.before_close = TRY(expect_after_gap(Sym::RBracket));
  repeat.comments = sparse(comments);
  return make(repeat);
}

// `&&` and `||` bind alike here, and to the left.
Parsed<const SelectExpr*> Parser::parse_select_expr() {
  const SelectExpr* lhs = TRY(parse_select_primary());
  while (at(Sym::AmpAmp, Sym::PipePipe)) {
    TRY(add_link());
    lhs = select_of(SelectAndOr{lhs, current().sym(), sparse(skip_between_gaps()), TRY(parse_select_primary())});
  }
  return lhs;
}

Parsed<const SelectExpr*> Parser::parse_select_primary() {
  const auto nesting = TRY(nest());
  if (at(Sym::LParen)) {
    return select_of(SelectParen{skip_and_take_gap(), TRY(parse_select_expr()), TRY(expect_after_gap(Sym::RParen))});
  }
  if (at(Sym::Bang)) return select_of(SelectNot{skip_and_take_gap(), TRY(parse_select_primary())});
  if (!at(TokenKind::Ident)) return make_error("expected a select expression");
  if (at_word("binsof") && peek().is(Sym::LParen)) return select_of(TRY(parse_binsof()));
  const Restore with_ends_operand(no_with_, true);
  return make(SelectExpr{TRY(parse_postfix())});
}

// `binsof (target) intersect {values}`
Parsed<BinsofSel> Parser::parse_binsof() {
  skip();
  const auto [comments, target] = TRY(parse_parenthesized());
  if (!at_word("intersect")) return BinsofSel{comments, target};
  return BinsofSel{comments, target, take_gap(), skip_and_take_gap(), TRY(parse_value_set())};
}

}  // namespace vlog_parser::parser
