// The `modport` item of an interface.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `modport a (...), b (...)`
Parsed<Modport> Parser::parse_modport() {
  skip();
  auto decls = new_list<ModportDecl>();
  do {
    ModportDecl& decl = decls.push(TRY(parse_modport_decl()));
    decl.comma = end_group(decl.meta);
  } while (decls.back().comma);
  return Modport{decls.finish()};
}

// `name (input a, b, output c)`
Parsed<ModportDecl> Parser::parse_modport_decl() {
  ModportDecl decl{.meta = take_meta(), .name = TRY(expect_name()), .before_open = take_gap()};
  TRY(expect_sym(Sym::LParen));
  auto ports = new_list<ModportPort>();
  while (!at(Sym::RParen, TokenKind::Eof)) {
    ModportPort& port = ports.push(TRY(parse_modport_port()));
    port.comma = end_group(port.meta);
    if (!port.comma) break;
  }
  decl.before_close = take_dangling();
  TRY(expect_sym(Sym::RParen));
  decl.ports = ports.finish();
  decl.range = span_from(decl.name.range.start);
  return decl;
}

// `input a, b` or `import task t(int x)`
Parsed<ModportPort> Parser::parse_modport_port() {
  if (!is_direction(current()) && !at(Kw::Import, Kw::Export, Kw::Clocking)) {
    return make_error("expected a modport port direction");
  }
  const std::uint32_t start = here();
  const bool may_be_prototype = at(Kw::Import, Kw::Export);
  ModportPort port{.meta = take_meta(), .keyword = current().kw(), .after_keyword = skip_and_take_gap()};
  if (may_be_prototype && at(Kw::Function, Kw::Task)) {
    port.prototype = make(TRY(parse_tf_header(PortNames::Required)));
  } else {
    auto names = new_list<Name>();
    auto commas = new_list<LabelComments>();
    names.push(TRY(expect_name()));
    while (at(Sym::Comma) && peek().is(TokenKind::Ident)) {
      commas.push(skip_between_gaps());
      names.push(take_name());
    }
    port.names = names.finish();
    port.comma_comments = commas.finish();
  }
  port.range = span_from(start);
  return port;
}

bool Parser::end_group(Meta& meta) {
  if (eat_comma_after(meta)) return true;
  take_trailing_into(meta);
  return false;
}

}  // namespace vlog_parser::parser
