#include "tarvex_server/features/complete_site.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"

namespace tarvex_server::features::completion::site {
namespace {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::SymbolKind;

bool any_of_words(std::string_view word, std::span<const std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

constexpr std::array<std::string_view, 6> ItemScopes{"begin",   "module",    "macromodule",
                                                     "program", "interface", "generate"};
constexpr std::array<std::string_view, 14> NoItemScopes{"task",     "function", "class",    "fork",      "case",
                                                        "casex",    "casez",    "randcase", "specify",   "primitive",
                                                        "property", "sequence", "clocking", "covergroup"};

// Whether parentheses opened after the innermost opener are all closed again before the offset.
bool parentheses_balanced(const state::Document& document, std::span<const Enclosing> scopes, std::uint32_t offset) {
  const std::span<const Token> tokens = document.tokens.tokens;
  std::int64_t count = 0;
  for (std::size_t at = state::first_token_from(tokens, scopes.front().range.end); at < tokens.size(); ++at) {
    if (tokens[at].start() >= offset) break;
    if (tokens[at].is(Sym::LParen)) ++count;
    if (tokens[at].is(Sym::RParen)) --count;
  }
  return count == 0;
}

const Enclosing* outermost_begin(std::span<const Enclosing> scopes) {
  const Enclosing* found = nullptr;
  for (const Enclosing& scope : scopes) {
    if (scope.keyword == "begin" && (!found || scope.range.start < found->range.start)) found = &scope;
  }
  return found;
}

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Where the last token ends, when the parser met the end of the text inside a construct: a diagnostic lies at the
// end, not before it.
std::optional<std::uint32_t> end_inside_a_construct(const state::Document& document) {
  const vlog_parser::TokenList& tokens = document.tokens;
  if (tokens.size() < 2 || document.parse_diagnostics.empty()) return std::nullopt;
  const std::uint32_t last_end = tokens.end_of(tokens[tokens.size() - 2]);
  const bool at_the_end =
      std::ranges::any_of(document.parse_diagnostics,
                          [&](const vlog_parser::ParseDiagnostic& found) { return found.range.start >= last_end; });
  return at_the_end ? std::optional(last_end) : std::nullopt;
}

}  // namespace

std::vector<Enclosing> enclosing_scopes(const state::Document& document, std::uint32_t offset) {
  const state::pairs::ScopeAnalysis& analysis = document.keyword_pairs();
  std::vector<Enclosing> scopes;
  for (const state::pairs::Pair& pair : analysis.pairs) {
    if (pair.open.end <= offset && pair.close.start >= offset) scopes.push_back({pair.opener, pair.open});
  }
  for (const state::pairs::Unmatched& open : analysis.open_openers) {
    if (open.range.end <= offset) scopes.push_back({open.keyword, open.range});
  }
  std::ranges::stable_sort(scopes, std::greater<>(), [](const Enclosing& scope) { return scope.range.start; });
  return scopes;
}

bool at_module_item(const state::Document& document, std::span<const Enclosing> scopes, std::uint32_t offset) {
  if (scopes.empty() || document.tokens.tokens.empty()) return false;
  if (!any_of_words(scopes.front().keyword, ItemScopes)) return false;
  if (std::ranges::any_of(scopes, [](const Enclosing& scope) { return any_of_words(scope.keyword, NoItemScopes); }))
    return false;
  if (const Enclosing* begin = outermost_begin(scopes); begin && is_procedural(document.tokens, begin->range.start))
    return false;
  return parentheses_balanced(document, scopes, offset);
}

bool at_statement(const state::Document& document, std::span<const Enclosing> scopes, std::uint32_t offset) {
  if (scopes.empty() || document.tokens.tokens.empty()) return false;
  const std::string_view inner = scopes.front().keyword;
  if (inner == "begin" || inner == "fork") {
    const bool in_subroutine = std::ranges::any_of(
        scopes, [](const Enclosing& scope) { return scope.keyword == "task" || scope.keyword == "function"; });
    const Enclosing* begin = outermost_begin(scopes);
    const bool procedural = begin ? is_procedural(document.tokens, begin->range.start) || in_subroutine : in_subroutine;
    if (!procedural) return false;
  } else if (inner != "task" && inner != "function") {
    return false;
  }
  return parentheses_balanced(document, scopes, offset);
}

bool is_procedural(const vlog_parser::TokenList& tokens, std::uint32_t begin_start) {
  const auto found = std::ranges::lower_bound(tokens, begin_start, {}, [](const Token& t) { return t.start(); });
  if (found == tokens.end() || found->start() != begin_start || found == tokens.begin()) return false;
  static constexpr std::array<std::string_view, 8> Stops{";",         "end",   "join",    "join_any",
                                                         "join_none", "begin", "endcase", "generate"};
  static constexpr std::array<std::string_view, 7> Starts{
      "@", "always", "always_ff", "always_comb", "always_latch", "initial", "final"};
  for (auto at = found; at != tokens.begin();) {
    const std::string_view word = tokens.text(*--at);
    if (any_of_words(word, Stops)) return false;
    if (any_of_words(word, Starts)) return true;
  }
  return false;
}

bool at_instantiation_site(const state::Document& document, std::uint32_t offset) {
  return line_head_is_blank(document.text(), offset) &&
         at_module_item(document, enclosing_scopes(document, offset), offset);
}

std::string line_indent(std::string_view text, std::uint32_t offset) {
  if (!base::is_char_boundary(text, offset)) return {};
  const std::size_t feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
  std::size_t end = start;
  while (end < offset && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(start, end - start));
}

bool line_head_is_blank(std::string_view text, std::uint32_t offset) {
  if (offset > text.size() || !base::is_char_boundary(text, offset)) return false;
  for (std::size_t at = offset; at > 0; --at) {
    const char c = text[at - 1];
    if (c == '\n') return true;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

std::optional<vlog_semantic::ScopeId> innermost_scope(const state::Document& document, std::uint32_t offset) {
  const vlog_semantic::Semantics& semantics = document.semantics;
  const std::optional<std::uint32_t> open_end = end_inside_a_construct(document);
  const bool past_the_end = open_end && offset >= *open_end;
  std::optional<vlog_semantic::ScopeId> best;
  std::uint32_t width = 0;
  for (const vlog_semantic::ScopeId id : semantics.scopes.ids()) {
    const vlog_semantic::Scope& scope = semantics.scopes[id];
    const bool holds = scope.range.end > offset || (past_the_end && scope.range.end >= *open_end);
    if (scope.range.start > offset || !holds) continue;
    if (!best || scope.range.size() < width) {
      best = id;
      width = scope.range.size();
    }
  }
  return best;
}

std::vector<const vlog_semantic::Symbol*> visible_symbols(const state::Document& document, std::uint32_t offset) {
  const vlog_semantic::Semantics& semantics = document.semantics;
  std::vector<const vlog_semantic::Symbol*> visible;
  std::set<std::string_view> taken;
  for (std::optional<vlog_semantic::ScopeId> scope = innermost_scope(document, offset); scope;) {
    if (!semantics.scopes.contains(*scope)) break;
    const vlog_semantic::Scope& found = semantics.scopes[*scope];
    for (const vlog_semantic::SymbolId id : found.symbols) {
      if (!semantics.symbols.contains(id)) continue;
      const vlog_semantic::Symbol& symbol = semantics.symbols[id];
      if (taken.insert(symbol.name).second) visible.push_back(&symbol);
    }
    scope = found.parent;
  }
  return visible;
}

vlog_refactor::instantiate::Layout layout_at(std::optional<std::uint64_t> indent_width, std::string_view text,
                                             std::uint32_t offset) {
  return {.indent = line_indent(text, offset),
          .unit = std::string(indent_width ? static_cast<std::size_t>(*indent_width) : 2, ' ')};
}

EntrySite EntrySite::at(const state::Document& document, std::uint32_t offset, bool port_list, bool snippets) {
  if (!snippets) return {};
  const std::string_view text = document.text();
  std::size_t at = offset;
  while (at < text.size() && is_identifier_char(text[at])) ++at;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '(') return {};
  EntrySite site{.needs_value = true};
  for (const vlog_semantic::Symbol* symbol : visible_symbols(document, offset)) {
    const bool wanted = port_list ? is_any_of(symbol->kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var)
                                  : is_any_of(symbol->kind, SymbolKind::Param, SymbolKind::Localparam);
    if (wanted) site.names.insert(symbol->name);
  }
  return site;
}

}  // namespace tarvex_server::features::completion::site
