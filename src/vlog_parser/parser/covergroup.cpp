// Covergroups, coverpoints and crosses. A group that is beyond this grammar is no error: it is kept as text.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool needs_semi(const BinItemKind& item) { return item.is<BinDecl, OptionAssign>(); }

bool needs_semi(const CoverItemKind& item) {
  if (const auto* point = item.get_if<CoverpointDecl>()) return !point->body;
  if (const auto* cross = item.get_if<CrossDecl>()) return !cross->body;
  return item.is<OptionAssign>();
}

}  // namespace

template <class Node, class Read>
Parsed<Node> Parser::parse_coverage_item(const Read& read_declaration) {
  const auto read_kind = [&]() -> decltype(read_declaration()) {
    if (at(TokenKind::Directive) || at_macro_item()) return make(Verbatim{take_raw_text()});
    if (eat_sym(Sym::Semi)) return make(Empty{});
    if ((at_word("option") || at_word("type_option")) && peek().is(Sym::Dot)) return make(TRY(parse_option_assign()));
    return read_declaration();
  };
  const std::uint32_t start = here();
  Meta meta = take_meta();
  const auto kind = TRY(read_kind());
  const Comments before_semi = needs_semi(kind) ? TRY(expect_after_gap(Sym::Semi)) : Comments{};
  take_trailing_into(meta);
  return Node{kind, span_from(start), meta, before_semi};
}

Parsed<ItemKind> Parser::parse_covergroup() {
  if (const auto structured = attempt([this] { return parse_covergroup_decl(); })) {
    ++counters_.covergroups_structured;
    return make(*structured);
  }
  ++counters_.covergroups_verbatim;
  const Token& first = current();
  while (!at(Kw::Endgroup, TokenKind::Eof)) skip();
  TRY(finish_opaque_block(first, Kw::Endgroup));
  eat_sym(Sym::Semi);
  return make(Verbatim{verbatim_since(first)});
}

// `covergroup name (ports) @(event); items endgroup : name`
Parsed<CovergroupDecl> Parser::parse_covergroup_decl() {
  const auto nesting = TRY(nest());
  CovergroupDecl group{.qualifiers = take_member_prefix(),
                       .after_keyword = skip_and_take_gap(),
                       .name = TRY(expect_name()),
                       .before_ports = gap_before(Sym::LParen),
                       .ports = TRY(parse_tf_ports()),
                       .before_at = gap_before(Sym::At)};
  if (eat_sym(Sym::At)) {
    group.clock = make(TRY(parse_sens_list()));
  } else if (at(Kw::With)) {
    group.sample = make(TRY(parse_sample_fn()));
  }
  group.before_semi = TRY(expect_after_gap(Sym::Semi));
  group.items = TRY(parse_cover_items());
  group.before_end = take_dangling();
  TRY(expect_kw(Kw::Endgroup));
  group.end_label = TRY(parse_label_with());
  group.before_trailing_semi = gap_before(Sym::Semi);
  group.trailing_semi = eat_sym(Sym::Semi);
  return group;
}

// `with function sample (ports)`
Parsed<SampleFn> Parser::parse_sample_fn() {
  const LabelComments with = skip_between_gaps();
  TRY(expect_kw(Kw::Function));
  if (!at_word("sample")) return expected("sample");
  return SampleFn{with.before, with.after, take_gap(), take_name(), gap_before(Sym::LParen), TRY(parse_tf_ports())};
}

Parsed<List<CoverItem>> Parser::parse_cover_items() {
  auto items = new_list<CoverItem>();
  while (!at(Kw::Endgroup, TokenKind::Eof)) {
    items.push(TRY(parse_coverage_item<CoverItem>([this] { return parse_point_or_cross(); })));
  }
  return items.finish();
}

Parsed<CoverItemKind> Parser::parse_point_or_cross() {
  const Label label = take_leading_label();
  if (at_word("coverpoint")) {
    return make(CoverpointDecl{label, skip_and_take_gap(), TRY(parse_implication()), TRY(parse_cover_clause(Kw::Iff)),
                               gap_before(Sym::LBrace), TRY(parse_cover_body(BinsOf::Coverpoint))});
  }
  if (at_word("cross")) {
    return make(CrossDecl{label, skip_and_take_gap(), TRY(parse_items_by(&Parser::parse_implication)),
                          TRY(parse_cover_clause(Kw::Iff)), gap_before(Sym::LBrace),
                          TRY(parse_cover_body(BinsOf::Cross))});
  }
  return make_error("expected a coverpoint, a cross or an option");
}

// `{ bins ...; option.weight = 2; }`
Parsed<const CoverBody*> Parser::parse_cover_body(BinsOf owner) {
  if (!at(Sym::LBrace)) return nullptr;
  const auto nesting = TRY(nest());
  const std::uint32_t start = bump().start();
  const auto read_bin = [&]() -> Parsed<BinItemKind> { return make(TRY(parse_bin_decl(owner))); };
  auto items = new_list<BinItem>();
  while (!at(Sym::RBrace, TokenKind::Eof)) items.push(TRY(parse_coverage_item<BinItem>(read_bin)));
  const Comments before_close = take_dangling();
  TRY(expect_sym(Sym::RBrace));
  return make(CoverBody{items.finish(), before_close, span_from(start)});
}

// `option.weight = 2`
Parsed<OptionAssign> Parser::parse_option_assign() {
  return OptionAssign{TRY(parse_implication()), sparse(TRY(expect_between_gaps(Sym::Eq))), TRY(parse_implication())};
}

// `iff (expr)` or `with (expr)`
Parsed<const BinWith*> Parser::parse_cover_clause(Kw keyword) {
  if (!at(keyword)) return nullptr;
  const Comments before_keyword = take_gap();
  skip();
  const auto [comments, expr] = TRY(parse_parenthesized());
  return make(BinWith{before_keyword, comments, expr});
}

}  // namespace vlog_parser::parser
