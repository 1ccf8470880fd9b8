// Items: the loop over a file, which reader takes an item, and those that need no file of their own.
#include <string>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool is_elaboration_task(const TokenList& tokens, const Token& token) {
  const std::string_view name = tokens.text(token);
  return name == "$fatal" || name == "$error" || name == "$warning" || name == "$info";
}

bool is_gate(const Token& token) {
  using enum Kw;
  return is_any(token, And, Or, Nand, Nor, Xor, Xnor, Buf, Not, Bufif0, Bufif1, Notif0, Notif1, Cmos, Rcmos, Nmos, Pmos,
                Rnmos, Rpmos, Tran, Rtran, Tranif0, Tranif1, Rtranif0, Rtranif1, Pullup, Pulldown);
}

bool begins_data_item(const Token& token) {
  return is_builtin_type(token) || is_net_type(token) || is_aggregate_type(token) || is_signing(token);
}

}  // namespace

// Directives, macros and `;` stand in fragments too, so the first other item decides what kind of file this is.
Parsed<void> Parser::parse_source_file(SourceFile& file) {
  auto items = new_list<Item>();
  bool may_be_fragment = true;
  while (!at_eof()) {
    const Token& first = current();
    const std::size_t diagnostics_before = diagnostic_count();
    const Parsed<Item> item = parse_item();
    // Outside a unit the items that a unit lost after a stray closer read cleanly too, so only a whole unit shows
    // that the parser is in step again.
    if (item && diagnostic_count() == diagnostics_before && item->is<ModuleDecl, PackageDecl, ClassDecl>()) {
      note_clean_item();
    }
    const bool clean = item && diagnostic_count() == 0;
    if (may_be_fragment && !clean && fragment_file(file)) {
      truncate_diagnostics(0);
      return {};
    }
    if (!item && !tolerant()) return base::fail(item.error());
    may_be_fragment = may_be_fragment && clean && item->is<Directive, MacroCall, Empty>();
    items.push(item ? *item : recovered<Item>(first, *item.error()));
  }
  file.items = items.finish();
  file.trailing_comments = take_dangling();
  file.counters = counters_;
  return {};
}

Parsed<Item> Parser::parse_item() {
  const auto nesting = TRY(nest());
  const std::uint32_t start = here();
  Meta meta = take_meta();
  take_attrs(meta);
  const ConstructStart construct = construct_start();
  Parsed<ItemKind> kind = parse_item_kind();
  if (!kind) {
    const std::optional<RawText> text = capture_split(construct, Construct::Item);
    if (!text) return base::fail(kind.error());
    kind = make(Verbatim{*text});
  }
  take_trailing_into(meta);
  return Item{*kind, span_from(start), meta};
}

Parsed<ItemKind> Parser::parse_item_kind() {
  if (at_macro_call()) return make(TRY(parse_macro_call()));
  if (at_concurrent_assertion()) return parse_assertion_item();
  if (at(TokenKind::Keyword)) return parse_keyword_item();
  if (at_bind()) return make(TRY(parse_bind()));
  if (at(TokenKind::Ident)) return parse_ident_item();
  if (at(TokenKind::Directive)) return make(take_directive_item());
  if (eat_sym(Sym::Semi)) return make(Empty{});
  if (is_elaboration_task(tokens_, current())) return end_item(ElabTask{TRY(parse_implication())});
  return make_error("expected item");
}

Directive Parser::take_directive_item() {
  if (opens_conditional(current())) ++open_conditionals_;
  if (closes_conditional(current()) && open_conditionals_ > 0) --open_conditionals_;
  return {take_raw_text()};
}

Parsed<ItemKind> Parser::parse_keyword_item() {
  // clang-format off
  switch (current().kw()) {
    case Kw::Module: case Kw::Macromodule: return make(TRY(parse_module(Kw::Endmodule)));
    case Kw::Program: return make(TRY(parse_module(Kw::Endprogram)));
    case Kw::Interface:
      if (peek().is(Kw::Class)) return make(TRY(parse_class()));
      return make(TRY(parse_module(Kw::Endinterface)));
    case Kw::Package: return make(TRY(parse_package()));
    case Kw::Import:
      if (peek().is(TokenKind::String)) return parse_dpi_import();
      return make(Import{TRY(parse_import_list())});
    case Kw::Export: return parse_export();
    case Kw::Timeunit: case Kw::Timeprecision: return parse_time_unit();
    case Kw::Typedef: return make(TRY(parse_typedef()));
    case Kw::Parameter: case Kw::Localparam: return end_item(TRY(parse_param_decl()));
    case Kw::Specparam: return parse_specparam();
    case Kw::Input: case Kw::Inout: case Kw::Output: return make(TRY(parse_port_decl()));
    case Kw::Genvar: return end_item(TRY(parse_genvar()));
    case Kw::Assign: return end_item(TRY(parse_cont_assign()));
    case Kw::Always: case Kw::AlwaysComb: case Kw::AlwaysFf: case Kw::AlwaysLatch:
      return make(Always{bump().kw(), TRY(parse_body())});
    case Kw::Initial: skip(); return make(Initial{TRY(parse_body())});
    case Kw::Final: skip(); return make(Final{TRY(parse_body())});
    case Kw::Generate: return make(TRY(parse_generate_region()));
    case Kw::If: return make(TRY(parse_gen_if()));
    case Kw::For: return make(TRY(parse_gen_for()));
    case Kw::Case: return make(TRY(parse_gen_case()));
    case Kw::Begin:
      // Either reading says so; a tolerant one reads the block on as if it stood in a generate region.
      TRY(report("`begin`/`end` block is not a module item"));
      return make(TRY(parse_gen_block()));
    case Kw::Let: return make(TRY(parse_let()));
    case Kw::Function: case Kw::Task: case Kw::Class: case Kw::Constraint: case Kw::Covergroup: return parse_member();
    case Kw::Property: case Kw::Sequence: return parse_prop_seq_decl();
    case Kw::Default:
      if (peek().is(Kw::Clocking)) return make(TRY(parse_clocking()));
      if (peek().is(Kw::Disable)) return parse_default_disable_item();
      break;
    case Kw::Clocking: return make(TRY(parse_clocking()));
    case Kw::Modport: return end_item(TRY(parse_modport()));
    case Kw::Defparam: return end_item(TRY(parse_defparam()));
    case Kw::Alias: return make(TRY(parse_alias()));
    case Kw::Specify: return make(TRY(parse_opaque_block(Kw::Endspecify)));
    case Kw::Checker: return make(TRY(parse_opaque_block(Kw::Endchecker)));
    case Kw::Config: return make(TRY(parse_opaque_block(Kw::Endconfig)));
    case Kw::Primitive: return make(TRY(parse_opaque_block(Kw::Endprimitive)));
    case Kw::Table: return make(TRY(parse_opaque_block(Kw::Endtable)));
    case Kw::Library: return make(TRY(parse_opaque_line()));
    default: break;
  }
  // clang-format on
  if (begins_data_item(current()) || is_qualifier(current())) return parse_member();
  if (is_gate(current())) return make(TRY(parse_gate()));
  return make_error("unsupported construct starting with keyword `{}`", text_of(current()));
}

// What qualifiers may stand before. Each reader takes them itself.
Parsed<ItemKind> Parser::parse_member() {
  const Token* head = &current();
  while (is_qualifier(*head)) ++head;
  if (is_any(*head, Kw::Function, Kw::Task)) return parse_subroutine(nullptr);
  if (head->is(Kw::Class)) return make(TRY(parse_class()));
  if (head->is(Kw::Constraint)) return parse_constraint();
  if (head->is(Kw::Covergroup)) return parse_covergroup();
  return make(TRY(parse_data_decl()));
}

List<Qualifier> Parser::take_member_prefix() {
  auto qualifiers = new_list<Qualifier>();
  while (is_qualifier(current()) || (at(Kw::Interface) && peek().is(Kw::Class))) qualifiers.push(take_qualifier());
  return qualifiers.finish();
}

// `T #(8) x [2];` declares, `m #(8) u [2] (...);` instantiates.
Parsed<ItemKind> Parser::parse_ident_item() {
  const Token* next = &peek();
  while (next->is(Sym::ColonColon)) next = &next_of(next_of(*next));
  if (!is_any(*next, Sym::Hash, Sym::LBracket, TokenKind::Ident)) {
    return make_error("expected declaration or instantiation");
  }

  const bool has_params = next->is(Sym::Hash);
  if (has_params && next_of(*next).is(Sym::LParen)) next = &next_of(brackets_.closer_of(next_of(*next)));
  const bool instantiates = next->is(TokenKind::Ident) ? past_index(next_of(*next)).is(Sym::LParen) : has_params;
  if (instantiates) return make(TRY(parse_instantiation()));
  return make(TRY(parse_data_decl()));
}

const Token& Parser::past_index(const Token& token) {
  return token.is(Sym::LBracket) ? next_of(brackets_.closer_of(token)) : token;
}

// `timeunit 1ns / 1ps`. A directive among its tokens ends its line, which the joined text would lose: then the
// declaration is kept as it was written, as in `timeunit 1ns` `` `else `` `;`.
Parsed<ItemKind> Parser::parse_time_unit() {
  const Token& first = current();
  std::string text(text_of(bump()));
  bool has_directive = false;
  while (!at(Sym::Semi, TokenKind::Eof)) {
    has_directive |= at(TokenKind::Directive);
    text.append(" ").append(text_of(bump()));
  }
  TRY(expect_sym(Sym::Semi));
  if (has_directive) return make(Verbatim{verbatim_since(first)});
  return make(TimeUnit{arena_.copy_text(text)});
}

// `genvar i, j`
Parsed<Genvar> Parser::parse_genvar() {
  skip();
  auto names = new_list<Name>();
  do names.push(TRY(expect_name()));
  while (eat_sym(Sym::Comma));
  return Genvar{names.finish()};
}

// `defparam u.W = 8, u.D = 2`
Parsed<Defparam> Parser::parse_defparam() {
  skip();
  auto pairs = new_list<DefparamPair>();
  do {
    const Comments before = take_gap();
    const Expr* target = TRY(parse_implication());
    TRY(expect_sym(Sym::Eq));
    pairs.push({before, target, TRY(parse_implication()), take_gap()});
  } while (eat_sym(Sym::Comma));
  return Defparam{pairs.finish()};
}

// `assign (strong0, weak1) #2 a = b, c = d`
Parsed<ContAssign> Parser::parse_cont_assign() {
  skip();
  ContAssignExtras extras{.drive = TRY(parse_opt_drive_strength())};
  if (at(Sym::Hash)) {
    extras.after_hash = skip_and_take_gap();
    extras.delay = TRY(parse_delay_value());
    extras.after_delay = take_gap();
  }
  ContAssign assign{.extras = sparse(extras)};
  auto pairs = new_list<AssignPair>();
  do pairs.push(TRY(parse_assign_pair()));
  while (eat_comma_after(pairs.back().meta));
  take_before(pairs.back().meta);
  assign.assigns = pairs.finish();
  return assign;
}

Parsed<AssignPair> Parser::parse_assign_pair() {
  const Meta meta = take_meta();
  const std::uint32_t mark = comment_mark();
  const Expr* lhs = TRY(parse_unary());
  if (!at(Sym::Eq)) return expected(spelling(Sym::Eq));
  return AssignPair{meta, lhs, sparse(skip_between(mark)), TRY(parse_implication()), span_from(lhs->range.start)};
}

}  // namespace vlog_parser::parser
