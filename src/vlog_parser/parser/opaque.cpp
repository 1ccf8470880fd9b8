// The constructs that are kept as text, and two small items.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `specify ... endspecify` and its kin
Parsed<Verbatim> Parser::parse_opaque_block(Kw closer) {
  const Token& first = bump();
  for (int depth = 1; !at_eof(); skip()) {
    depth += at(first.kw()) - at(closer);
    if (depth == 0) break;
  }
  return finish_opaque_block(first, closer);
}

Parsed<Verbatim> Parser::finish_opaque_block(const Token& first, Kw closer) {
  TRY(expect_closer(closer));
  TRY(parse_label_with());
  return Verbatim{verbatim_since(first)};
}

// `library ... ;`
Parsed<Verbatim> Parser::parse_opaque_line() {
  const Token& first = bump();
  TRY(skip_to_semi());
  return Verbatim{verbatim_since(first)};
}

Parsed<ItemKind> Parser::parse_specparam() {
  const std::optional<ParamDecl> structured = attempt([this]() -> Parsed<ParamDecl> {
    const ParamDecl decl{.keyword = Kw::Specparam,
                         .comments = skip_and_take_gap(),
                         .ty = TRY(parse_opt_data_type()),
                         .declarators = TRY(parse_declarator_list())};
    TRY(expect_sym(Sym::Semi));
    return decl;
  });
  if (structured) return make(*structured);
  return make(TRY(parse_opaque_line()));
}

// `alias a = b = c;`
Parsed<Alias> Parser::parse_alias() {
  skip();
  auto nets = new_list<const Expr*>();
  do nets.push(TRY(parse_implication()));
  while (eat_sym(Sym::Eq));
  TRY(expect_sym(Sym::Semi));
  return Alias{nets.finish()};
}

}  // namespace vlog_parser::parser
