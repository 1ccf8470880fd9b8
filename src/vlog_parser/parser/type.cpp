// Data types and dimensions.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

bool Parser::at_typed_declarator_at(const Token& name) {
  const Token* token = &next_of(name);
  while (token->is(Sym::ColonColon)) token = &next_of(next_of(*token));
  if (token->is(Sym::Hash) && next_of(*token).is(Sym::LParen)) token = &next_of(brackets_.closer_of(next_of(*token)));
  while (token->is(Sym::LBracket)) token = &next_of(brackets_.closer_of(*token));
  return token->is(TokenKind::Ident);
}

bool Parser::at_modport_port_at(const Token& name) {
  const Token* const token = &name;
  return name.is(TokenKind::Ident) && token[1].is(Sym::Dot) && token[2].is(TokenKind::Ident) &&
         token[3].is(TokenKind::Ident);
}

Parsed<DataType> Parser::parse_opt_data_type() {
  DataType type;
  const std::uint32_t start = here();
  TRY(parse_type_body(type));
  type.range = span_from(start);
  return type;
}

Parsed<void> Parser::parse_type_body(DataType& type) {
  const auto take_keyword = [&] {
    const Token& keyword = bump();
    type.keyword = keyword.kw();
    type.name = {text_of(keyword), range_of(keyword)};
  };
  if (seq_prop_types_ && at(Kw::Sequence, Kw::Property)) {
    take_keyword();
    return {};
  }
  if (eat_kw(Kw::Virtual)) {
    type.virtual_interface = eat_kw(Kw::Interface) ? VirtualInterface::VirtualInterface : VirtualInterface::Virtual;
    if (at_modport_port_at(current())) {
      type.name = TRY(parse_modport_port_type()).name;
      return {};
    }
  }
  if (at(Kw::Enum)) {
    type.detail = make(TRY(parse_enum_type()));
    return {};
  }
  if (at(Kw::Struct, Kw::Union)) {
    type.detail = make(TRY(parse_struct_type()));
    return {};
  }
  if (at_typed_declarator()) return parse_user_type(type);
  if (is_builtin_type(current())) take_keyword();
  return parse_signing_and_dims(type);
}

// `pkg::name #(params) signed [7:0]`
Parsed<void> Parser::parse_user_type(DataType& type) {
  type.name = TRY(parse_scoped_name());
  if (at(Sym::Hash) && peek().is(Sym::LParen)) type.detail = make(TRY(parse_type_params()));
  return parse_signing_and_dims(type);
}

Parsed<void> Parser::parse_signing_and_dims(DataType& type) {
  type.signing = eat_kw_if(is_signing);
  type.packed_dims = TRY(parse_dims());
  return {};
}

Parsed<DataType> Parser::parse_type_ref() {
  if (!at(TokenKind::Ident)) return parse_opt_data_type();
  DataType type;
  TRY(parse_user_type(type));
  type.range = span_from(type.name.range.start);
  return type;
}

Parsed<const Expr*> Parser::parse_type_expr() {
  const DataType type = TRY(parse_type_ref());
  if (type.is_implicit()) return make_error("expected identifier");
  return expr_at(TypeExpr{make(type)}, type.range.start);
}

// `bus_if.master`
Parsed<DataType> Parser::parse_modport_port_type() {
  const JoinedName name = TRY(parse_joined_name(Sym::Dot));
  return DataType{.name = name, .range = name.range};
}

// `#(...)`, as text
Parsed<RawText> Parser::parse_type_params() {
  const Token& hash = bump();
  TRY(skip_balanced());
  return verbatim_since(hash);
}

Parsed<List<Dim>> Parser::parse_dims() {
  auto dims = new_list<Dim>();
  while (at(Sym::LBracket)) dims.push(TRY(parse_dim()));
  return dims.finish();
}

Parsed<base::ThinSpan<Dim>> Parser::parse_thin_dims() { return base::ThinSpan<Dim>::of(TRY(parse_dims()), arena_); }

// `[]`, `[*]`, `[n]` or `[a:b]`
Parsed<Dim> Parser::parse_dim() {
  const std::uint32_t start = here();
  Dim dim;
  SegmentComments comments{.before_open = take_gap()};
  skip();
  if (!at(Sym::RBracket)) comments.after_open = take_gap();
  if (at(Sym::RBracket)) {
    dim.kind = DimKind::Unsized;
  } else if (at(Sym::Star) && peek().is(Sym::RBracket)) {
    dim.kind = DimKind::Wildcard;
    skip();
  } else {
    dim.left = TRY(parse_implication());
    if (at(Sym::Colon)) {
      comments.before_sep = take_gap();
      comments.after_sep = skip_and_take_gap();
      dim.right = TRY(parse_implication());
    }
  }
  comments.before_close = TRY(expect_after_gap(Sym::RBracket));
  dim.comments = sparse(comments);
  dim.range = span_from(start);
  return dim;
}

}  // namespace vlog_parser::parser
