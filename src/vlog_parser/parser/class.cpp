// Classes. Their members are items like any others.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `virtual class name #(params) extends base implements a, b; items endclass : name`
Parsed<ClassDecl> Parser::parse_class() {
  ClassDecl decl{.qualifiers = take_member_prefix(), .class_comments = skip_and_take_gap()};
  decl.lifetime = eat_kw_if(is_lifetime);
  decl.class_comments = concat(decl.class_comments, take_gap());
  decl.name = TRY(expect_name());
  decl.params = TRY(parse_param_port_list());
  if (at(Kw::Extends)) decl.extends = make(TRY(parse_extends()));
  decl.before_implements = gap_before(Kw::Implements);
  if (at(Kw::Implements)) decl.implements = TRY(parse_implements());
  decl.semi_comments = TRY(expect_after_gap(Sym::Semi));
  decl.items = TRY(parse_items_until(Kw::Endclass));
  decl.end_comments = TRY(close_body(Kw::Endclass));
  decl.end_label = TRY(parse_label_with());
  return decl;
}

Parsed<ClassExtends> Parser::parse_extends() {
  const Comments before = take_gap();
  const std::uint32_t start = bump().start();
  return ClassExtends{before, TRY(parse_scoped_name()), TRY(parse_param_assignments()), span_from(start)};
}

Parsed<List<JoinedName>> Parser::parse_implements() {
  skip();
  auto names = new_list<JoinedName>();
  do names.push(TRY(parse_scoped_name()));
  while (eat_sym(Sym::Comma));
  return names.finish();
}

}  // namespace vlog_parser::parser
