// Modules, interfaces and programs, with their ports and parameters.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `module name import p::*; #(params) (ports); items endmodule : name`
Parsed<ModuleDecl> Parser::parse_module(Kw closer) {
  const Token& opener = current();
  ModuleDecl unit{.keyword = current().kw(),
                  .after_keyword = skip_and_take_gap(),
                  .name = TRY(expect_name()),
                  .imports = TRY(parse_header_imports())};
  const std::size_t diagnostics_before = diagnostic_count();
  unit.params = TRY(parse_param_port_list());
  unit.before_ports = gap_before(Sym::LParen);
  unit.ports = TRY(parse_port_list());
  unit.before_semi = TRY(expect_semi_after_lists(diagnostics_before));
  unit.items = TRY(parse_module_items(unit, opener, closer));
  unit.before_end = TRY(close_body(closer));
  unit.end_label = TRY(parse_label_with());
  return unit;
}

Parsed<List<HeaderImport>> Parser::parse_header_imports() {
  auto imports = new_list<HeaderImport>();
  while (at(Kw::Import)) {
    HeaderImport& import = imports.push({take_meta(), TRY(parse_import_list())});
    take_trailing_into(import.meta);
  }
  return imports.finish();
}

// A header in one branch of an `ifdef may have a rival in the next branch, with one body for both. Failing here
// makes the whole unit a split construct, which is kept as text.
Parsed<List<Item>> Parser::parse_module_items(const ModuleDecl& unit, const Token& opener, Kw closer) {
  const std::uint32_t regions_at_header = open_conditionals_;
  bool in_region_of_header = regions_at_header > 0;
  auto items = new_list<Item>();
  while (!at_body_end(closer) || at_nested_unit(opener)) {
    const bool at_next_branch = in_region_of_header && open_conditionals_ == regions_at_header &&
                                region_step(current()) == RegionStep::Continues;
    if (at_next_branch && peek().is(unit.keyword) && is_word(peek(2), unit.name.text)) {
      return make_error("rival header for `{}` in a conditional region", unit.name.text);
    }
    items.push(TRY(parse_item_or_recover()));
    if (open_conditionals_ < regions_at_header) in_region_of_header = false;
  }
  return items.finish();
}

// A tolerant reading takes a `module` inside a body for the start of the next unit, the enclosing one having lost
// its `endmodule`, unless both units end: then the inner one is declared inside the outer.
bool Parser::at_nested_unit(const Token& opener) {
  if (!tolerant() || at_eof()) return false;
  const Token& inner = current();
  if (unit_closer(tokens_.tokens, static_cast<std::uint32_t>(&inner - &tokens_.tokens.front())) == Kw::None)
    return false;
  return unit_ends_.is_closed(opener) && unit_ends_.is_closed(inner);
}

// `#(parameter int W = 8, type T = logic)`
Parsed<const ParamPortList*> Parser::parse_param_port_list() {
  if (!at(Sym::Hash)) return nullptr;
  const LabelComments hash = skip_between_gaps();
  TRY(expect_sym(Sym::LParen));
  const std::size_t diagnostics_before = diagnostic_count();
  ListDirectives directives = new_directives();
  take_list_directives(directives, 0);
  auto params = new_list<ListElem<ParamPort>>();
  if (!at(Sym::RParen)) {
    TRY(parse_list_elements(params, &directives, ListKind::Plain, [this] { return parse_param_port(); }));
  }
  const ParamPortList list{hash.before, hash.after, params.finish(), directives.lines.finish(), take_dangling()};
  TRY(close_list(diagnostics_before));
  return make(list);
}

Parsed<ListElem<ParamPort>> Parser::parse_param_port() {
  const std::uint32_t start = here();
  Meta meta = take_meta();
  ParamPort param;
  if (at(Kw::Parameter, Kw::Localparam)) {
    param.keyword = current().kw();
    param.after_keyword = skip_and_take_gap();
  }
  param.is_type = eat_kw(Kw::Type);
  if (!param.is_type) param.data_type = TRY(parse_opt_data_type());
  param.before_name = take_gap();
  param.name = TRY(expect_name());
  if (!param.is_type) param.dims = TRY(parse_dims());
  const Initializer init = TRY(parse_eq_default(param.is_type ? &Parser::parse_type_expr : &Parser::parse_implication));
  param.default_comments = init.comments;
  param.default_value = init.value;
  param.range = span_from(start);
  if (param.is_type) param.data_type = implicit_type();
  take_trailing_into(meta);
  return ListElem<ParamPort>{meta, param};
}

// `(input a, output [7:0] b)` or `(a, b)`
Parsed<PortList> Parser::parse_port_list() {
  if (!eat_sym(Sym::LParen)) return PortList{};
  const std::size_t diagnostics_before = diagnostic_count();
  ListDirectives directives = new_directives();
  take_list_directives(directives, 0);

  const PortListKind kind = port_list_kind();
  auto ansi = new_list<ListElem<AnsiPort>>();
  auto non_ansi = new_list<ListElem<NonAnsiPort>>();
  if (kind == PortListKind::Ansi) {
    TRY(parse_list_elements(ansi, &directives, ListKind::Plain, [this] { return parse_ansi_port(); }));
  } else if (kind == PortListKind::NonAnsi) {
    TRY(parse_list_elements(non_ansi, &directives, ListKind::Positional, [this] { return parse_non_ansi_port(); }));
  }
  const Comments dangling = take_dangling();
  TRY(close_list(diagnostics_before));

  // Without a `;` the header has no other place for the comment after the `)`.
  if (!at(Sym::Semi) && !ansi.empty() && !ansi.back().raw() && !ansi.back().meta->trailing_comment) {
    take_trailing_into(ansi.back().meta);
  }
  return PortList{kind, ansi.finish(), non_ansi.finish(), directives.lines.finish(), dangling};
}

// The first port decides for all.
PortListKind Parser::port_list_kind() {
  if (at(Sym::RParen)) return PortListKind::Empty;
  const Token& first = past_attributes(current());
  const bool declares = first.is(TokenKind::Ident)
                            ? at_typed_declarator_at(first) || at_modport_port_at(first)
                            : is_direction(first) || is_builtin_type(first) || is_net_type(first);
  return declares ? PortListKind::Ansi : PortListKind::NonAnsi;
}

Parsed<ListElem<AnsiPort>> Parser::parse_ansi_port() {
  const std::uint32_t start = here();
  Meta meta = take_meta();
  take_attrs(meta);
  AnsiPort port{.direction = eat_kw_if(is_direction)};
  if (port.direction != Kw::None) port.after_direction = take_gap();
  port.net_type = eat_port_net_type();
  port.data_type = TRY(at_modport_port_at(current()) ? parse_modport_port_type() : parse_opt_data_type());
  port.before_name = take_gap();
  port.name = TRY(expect_name());
  port.dims = TRY(parse_dims());
  const Initializer init = TRY(parse_eq_default());
  port.default_comments = init.comments;
  port.default_value = init.value;
  port.range = span_from(start);
  take_trailing_into(meta);
  return ListElem<AnsiPort>{meta, port};
}

Parsed<ListElem<NonAnsiPort>> Parser::parse_non_ansi_port() {
  ListElem<NonAnsiPort> port{take_meta(), {TRY(expect_name())}};
  take_trailing_into(port.meta);
  return port;
}

}  // namespace vlog_parser::parser
