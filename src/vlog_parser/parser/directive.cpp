// Directives and macro uses in the middle of the grammar.
#include <algorithm>

#include "vlog_parser/parser/split.hpp"
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

bool Parser::take_list_directives(ListDirectives& directives, std::size_t index) {
  const std::size_t earlier = directives.lines.size();
  while (at(TokenKind::Directive) || at_macro_item()) {
    const RegionStep step = region_step(current());
    const bool needs_region = step == RegionStep::Continues || step == RegionStep::Closes;
    // The region was opened before the list, so its directives are items.
    if (needs_region && directives.open_regions < 1 && open_conditionals_ > 0) break;
    directives.open_regions += (step == RegionStep::Opens) - (step == RegionStep::Closes);
    ListDirective& line = directives.lines.push(take_list_directive(index));
    line.comma = eat_sym(Sym::Comma);
  }
  return directives.lines.size() > earlier;
}

ListDirective Parser::take_list_directive(std::size_t index) {
  ListDirective line{.meta = take_meta(), .index = index};
  line.text = take_raw_text();
  take_trailing_into(line.meta);
  return line;
}

// Otherwise the macro stands for a type, a name or a value.
bool Parser::at_macro_item() const {
  const Token& macro = current();
  if (!macro.is_macro()) return false;
  const Token& next = peek();
  if (next.is(Sym::Semi) || breaks_line(end_of(macro), next.start())) return true;
  if (next.is(TokenKind::Symbol)) return false;
  if (!next.is(TokenKind::Ident) || next.is_macro() || macro.has_macro_args()) return true;
  // In "`M a.b = 1;" and "`M m #(8) u ();" the identifier cannot be a declared name.
  return peek(2).is(Sym::Dot) || (peek(2).is(Sym::Hash) && peek(3).is(Sym::LParen));
}

bool Parser::at_detached_macro_args() const {
  return peek().is(Sym::LParen) && !breaks_line(current(), peek()) && current().is_macro() &&
         !current().has_macro_args();
}

Parsed<MacroCall> Parser::parse_macro_call() {
  const bool detached_args = at_detached_macro_args();
  const Token& macro = bump();
  if (detached_args) TRY(skip_balanced());
  return MacroCall{.text = verbatim_since(macro), .has_semi = eat_sym(Sym::Semi)};
}

Parsed<bool> Parser::at_else() {
  if (else_past_directives(current())) return true;
  if (opens_else_region(current())) return make_error("conditional `else` after `if`");
  return false;
}

Parser::ElsePreamble Parser::take_else_preamble() {
  auto directives = new_list<ListDirective>();
  while (at(TokenKind::Directive)) directives.push(take_list_directive(0));
  return {directives.finish(), take_dangling()};
}

}  // namespace vlog_parser::parser
