// How a tolerant parse goes on after an item or a statement that it cannot read.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

RawText Parser::recover(const Token& first, const Failure& failure) {
  push_diag(failure);
  if (still_at(first)) skip();
  while (!at_eof() && !is_sync_stop(current()) && !eat_sym(Sym::Semi)) skip_token_or_group();
  return discard_since(first);
}

void Parser::skip_token_or_group() {
  if (opens_bracket(current())) {
    jump_past(brackets_.any_closer_of(current()));
  } else {
    skip();
  }
}

RawText Parser::discard_since(const Token& first) {
  take_dangling();
  return verbatim_since(first);
}

// Directive lines, macro uses and a lone `;` read alike wherever they stand, so they do not show that the parser is
// in step with the text.
bool Parser::shows_step(const Item& item) { return !item.is<Directive, MacroCall, Empty>(); }

Parsed<Item> Parser::parse_item_or_recover() {
  const Token& first = current();
  const std::size_t diagnostics_before = diagnostic_count();
  Parsed<Item> item = parse_item();
  if (item && diagnostic_count() == diagnostics_before && shows_step(*item)) note_clean_item();
  if (!item && tolerant()) item = recovered<Item>(first, *item.error());
  return item;
}

Parsed<Stmt> Parser::parse_stmt_or_recover() {
  const Token& first = current();
  Parsed<Stmt> stmt = parse_stmt();
  if (!stmt && tolerant()) stmt = recovered<Stmt>(first, *stmt.error());
  return stmt;
}

bool Parser::at_body_end(Kw closer) const {
  const bool at_closer = closer == Kw::Join ? is_join(current()) : at(closer);
  if (at_closer || at_eof()) return true;
  if (!is_sync_stop(current())) return false;
  // No item or statement begins with another closer, so both readings stop there and report the closer missing.
  // Units may nest, though: only a tolerant reading takes one for the start of the next.
  return tolerant() || !is_any(current(), Kw::Module, Kw::Macromodule, Kw::Program, Kw::Interface);
}

Parsed<List<Item>> Parser::parse_items_until(Kw closer) {
  auto items = new_list<Item>();
  while (!at_body_end(closer)) items.push(TRY(parse_item_or_recover()));
  return items.finish();
}

Parsed<List<Stmt>> Parser::parse_stmts_until(Kw closer) {
  auto stmts = new_list<Stmt>();
  while (!at_body_end(closer)) stmts.push(TRY(parse_stmt_or_recover()));
  return stmts.finish();
}

Parsed<void> Parser::expect_closer(Kw closer) {
  if (eat_kw(closer)) return {};
  return report_missing(spelling(closer));
}

Parsed<Comments> Parser::close_body(Kw closer) {
  const Comments before = take_dangling();
  TRY(expect_closer(closer));
  return before;
}

}  // namespace vlog_parser::parser
