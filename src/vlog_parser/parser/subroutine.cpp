// Tasks, functions and `let`, and the formal arguments that others share with them.
#include <algorithm>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `static function int name(ports); body endfunction : name`
Parsed<ItemKind> Parser::parse_subroutine(const DpiImport* dpi) {
  Subroutine routine{.qualifiers = take_member_prefix(),
                     .dpi = dpi,
                     .header = TRY(parse_tf_header(dpi ? PortNames::Optional : PortNames::Required)),
                     .semi_comments = TRY(expect_after_gap(Sym::Semi))};
  routine.is_prototype = dpi || std::ranges::any_of(routine.qualifiers, [](const Qualifier& qualifier) {
                           return qualifier.word == Kw::Pure || qualifier.word == Kw::Extern;
                         });
  if (!routine.is_prototype) {
    const Kw closer = routine.header.is_task ? Kw::Endtask : Kw::Endfunction;
    routine.body = TRY(parse_stmts_until(closer));
    routine.end_comments = TRY(close_body(closer));
    routine.end_label = TRY(parse_label_with());
    routine.end_semi = eat_sym(Sym::Semi);
  }
  if (routine.header.is_task) return make(TaskDecl{routine});
  return make(FunctionDecl{routine});
}

// `function automatic int cls::name(ports)`
Parsed<TfPrototype> Parser::parse_tf_header(PortNames names) {
  if (!at(Kw::Function, Kw::Task)) return expected(spelling(Kw::Function));
  TfPrototype header{.is_task = at(Kw::Task), .keyword_comments = skip_and_take_gap()};
  auto lifetime = new_list<Qualifier>();
  while (is_lifetime(current())) lifetime.push(take_qualifier());
  header.lifetime = lifetime.finish();

  const bool at_name = at(TokenKind::Ident) && is_any(peek(), Sym::LParen, Sym::Semi);
  if (!header.is_task && !at_name) {
    const DataType type = TRY(parse_opt_data_type());
    if (!type.is_implicit()) header.return_type = make(type);
  }
  header.name_comments = take_gap();
  const MethodName name = TRY(parse_method_name());
  header.scope = name.scope;
  header.name = name.name;
  header.paren_comments = gap_before(Sym::LParen);
  header.ports = TRY(parse_tf_ports(names));
  return header;
}

// `(input int a, output b [4] = 0)`
Parsed<TfPorts> Parser::parse_tf_ports(PortNames names) {
  if (!eat_sym(Sym::LParen)) return TfPorts{};
  const std::size_t diagnostics_before = diagnostic_count();
  const Comments empty_comments = gap_before(Sym::RParen);
  auto args = new_list<ListElem<TfArg>>();
  if (!at(Sym::RParen)) {
    TRY(parse_list_elements(args, nullptr, ListKind::Plain, [&] { return parse_tf_arg(names); }));
    if (at(Sym::RParen) && !args.back().raw()) take_before(args.back().meta);
  }
  TRY(close_list(diagnostics_before));
  return TfPorts{.has_parens = true, .args = args.finish(), .empty_comments = empty_comments};
}

Parsed<ListElem<TfArg>> Parser::parse_tf_arg(PortNames names) {
  const std::uint32_t start = here();
  Meta meta = take_meta();
  TfArg arg{.const_ref = at(Kw::Const) && peek().is(Kw::Ref)};
  if (arg.const_ref) arg.const_ref_comments = skip_and_take_gap();
  arg.direction = eat_kw_if(is_direction);
  arg.after_direction = take_gap();
  arg.data_type = TRY(parse_opt_data_type());
  arg.before_name = take_gap();
  const bool nameless = names == PortNames::Optional && at(Sym::Comma, Sym::RParen);
  arg.name = nameless ? Name{.range = TextRange::empty_at(span_from(start).end)} : TRY(expect_name());
  arg.dims = TRY(parse_dims());
  const Initializer init = TRY(parse_eq_default());
  arg.default_comments = init.comments;
  arg.default_value = init.value;
  arg.range = span_from(start);
  take_trailing_into(meta);
  return ListElem<TfArg>{meta, arg};
}

// `let name(ports) = value;`
Parsed<LetDecl> Parser::parse_let() {
  return LetDecl{.let_comments = skip_and_take_gap(),
                 .name = TRY(expect_name()),
                 .ports = TRY(parse_tf_ports()),
                 .eq_comments = sparse(TRY(expect_between_gaps(Sym::Eq))),
                 .value = TRY(parse_implication()),
                 .semi_comments = TRY(expect_after_gap(Sym::Semi))};
}

}  // namespace vlog_parser::parser
