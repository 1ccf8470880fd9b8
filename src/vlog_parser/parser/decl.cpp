// Declarations of nets, variables, ports, parameters and types.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

Parsed<Parser::Initializer> Parser::parse_eq_default(ExprReader read_value) {
  if (!at(Sym::Eq)) return Initializer{};
  return Initializer{sparse(skip_between_gaps()), TRY((this->*read_value)())};
}

// `name [dims] = value`
Parsed<Declarator> Parser::parse_declarator(ExprReader read_value) {
  Declarator declarator{.meta = take_meta(), .name = TRY(expect_name())};
  const List<Dim> dims = TRY(parse_dims());
  const Initializer init = TRY(parse_eq_default(read_value));
  declarator.extras = sparse(DeclaratorExtras{dims, *init.comments});
  declarator.init = init.value;
  declarator.range = span_from(declarator.name.range.start);
  return declarator;
}

Parsed<List<Declarator>> Parser::parse_declarator_list(ExprReader read_value) {
  auto declarators = new_list<Declarator>();
  do declarators.push(TRY(parse_declarator(read_value)));
  while (eat_comma_after(declarators.back().meta));
  Meta& last = declarators.back().meta;
  take_trailing_into(last);
  if (at(Sym::Semi) && !tokens_.leading(current()).empty()) take_before(last);
  return declarators.finish();
}

// `const int a = 1;`, `wire (strong0, weak1) #2 [7:0] a, b;`
Parsed<DataDecl> Parser::parse_data_decl() {
  DataDecl decl;
  DataDeclExtras extras;
  auto qualifiers = new_list<Qualifier>();
  bool is_virtual = false;
  while (is_net_type(current()) || is_qualifier(current())) {
    if (is_net_type(current())) {
      // The tree holds one net type: `wire wire` must not lose a word.
      if (decl.net_type != Kw::None) break;
      decl.net_type = bump().kw();
    } else if (qualifiers.push(take_qualifier()).word == Kw::Virtual) {
      is_virtual = true;
      if (at(Kw::Interface)) qualifiers.push(take_qualifier());
    }
  }
  extras.qualifiers = qualifiers.finish();

  const bool is_net = decl.net_type != Kw::None;
  if (is_net) extras.strength = TRY(parse_opt_drive_strength());
  if (is_net && at(Sym::Hash)) extras.delay = TRY(parse_net_delay(false));
  decl.ty = TRY(is_virtual && at_modport_port_at(current()) ? parse_modport_port_type() : parse_opt_data_type());
  if (is_net && at(Sym::Hash) && std::exchange(extras.delay, TRY(parse_net_delay(true)))) {
    return make_error("a net delay is written before or after the type, not both");
  }
  decl.extras = sparse(extras);
  decl.declarators = TRY(parse_declarator_list());
  TRY(expect_sym(Sym::Semi));
  return decl;
}

Parsed<const NetDelay*> Parser::parse_net_delay(bool after_type) {
  const LabelComments hash = skip_between_gaps();
  return make(NetDelay{hash.before, hash.after, TRY(parse_delay_value()), after_type});
}

Kw Parser::eat_port_net_type() { return at(Kw::Var) ? bump().kw() : eat_kw_if(is_net_type); }

// `input wire [7:0] a, b;`
Parsed<PortDecl> Parser::parse_port_decl() {
  const PortDecl decl{.direction = current().kw(),
                      .after_direction = skip_and_take_gap(),
                      .net_type = eat_port_net_type(),
                      .ty = TRY(parse_opt_data_type()),
                      .declarators = TRY(parse_declarator_list())};
  TRY(expect_sym(Sym::Semi));
  return decl;
}

// `parameter int A = 1, B = 2`, `localparam type T = int`
Parsed<ParamDecl> Parser::parse_param_decl() {
  ParamDecl decl{.keyword = current().kw(), .comments = skip_and_take_gap(), .is_type = eat_kw(Kw::Type)};
  decl.ty = decl.is_type ? implicit_type() : TRY(parse_opt_data_type());
  decl.declarators = TRY(parse_declarator_list(decl.is_type ? &Parser::parse_type_expr : &Parser::parse_implication));
  return decl;
}

// `typedef type name [dims];`, `typedef class name;`
Parsed<Typedef> Parser::parse_typedef() {
  Typedef decl{.after_typedef = skip_and_take_gap(), .forward_class = eat_kw(Kw::Class)};
  decl.ty = decl.forward_class ? implicit_type() : TRY(parse_opt_data_type());
  decl.before_name = take_gap();
  decl.name = TRY(expect_name());
  if (!decl.forward_class) decl.dims = TRY(parse_dims());
  decl.before_semi = TRY(expect_after_gap(Sym::Semi));
  return decl;
}

}  // namespace vlog_parser::parser
