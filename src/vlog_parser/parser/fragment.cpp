// Files that are meant to be included in the middle of a covergroup, an enumeration or a block.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool opens_design_unit(const Token& token) {
  using enum Kw;
  return is_any(token, Module, Macromodule, Interface, Program, Package, Class, Config, Primitive, Checker);
}

}  // namespace

bool Parser::fragment_file(SourceFile& file) {
  if (opens_design_unit(tokens_[0])) return false;
  for (const auto read : {&Parser::parse_cover_fragment, &Parser::parse_enum_fragment, &Parser::parse_stmt_fragment}) {
    Parser fresh(tokens_, arena_, Mode::Strict);
    const Parsed<Fragment> fragment = (fresh.*read)();
    if (!fragment || !fresh.at_eof()) continue;
    file.items = {};
    file.fragment = *fragment;
    file.trailing_comments = fresh.take_dangling();
    file.counters = fresh.counters_;
    return true;
  }
  return false;
}

Parsed<Fragment> Parser::parse_cover_fragment() { return make(CoverItemsFragment{TRY(parse_cover_items())}); }

Parsed<Fragment> Parser::parse_enum_fragment() { return make(TRY(parse_enum_members(Sym::None))); }

Parsed<Fragment> Parser::parse_stmt_fragment() {
  auto stmts = new_list<Stmt>();
  while (!at_eof()) stmts.push(TRY(parse_stmt()));
  return make(StmtsFragment{stmts.finish()});
}

}  // namespace vlog_parser::parser
