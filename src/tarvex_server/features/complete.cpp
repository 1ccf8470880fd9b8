#include "tarvex_server/features/complete.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "tarvex_server/features/complete_member.hpp"
#include "tarvex_server/features/complete_module.hpp"
#include "tarvex_server/features/complete_site.hpp"
#include "tarvex_server/features/complete_templates.hpp"
#include "tarvex_server/features/complete_word.hpp"
#include "tarvex_server/state/includes.hpp"
#include "vlog_semantic/workspace/members.hpp"

namespace tarvex_server::features::completion {
namespace {

using state::Query;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::SymbolKind;

constexpr std::size_t ModuleNames = 64;

constexpr std::array<std::string_view, 187> Keywords{
    "module",       "macromodule", "endmodule",    "interface", "endinterface", "package",
    "endpackage",   "program",     "endprogram",   "modport",   "clocking",     "endclocking",
    "input",        "output",      "inout",        "ref",       "wire",         "tri",
    "tri0",         "tri1",        "wand",         "wor",       "trireg",       "supply0",
    "supply1",      "uwire",       "reg",          "logic",     "bit",          "byte",
    "shortint",     "int",         "longint",      "integer",   "time",         "realtime",
    "real",         "shortreal",   "string",       "chandle",   "event",        "var",
    "void",         "signed",      "unsigned",     "packed",    "parameter",    "localparam",
    "defparam",     "specparam",   "type",         "typedef",   "enum",         "struct",
    "union",        "assign",      "alias",        "always",    "always_comb",  "always_ff",
    "always_latch", "initial",     "final",        "begin",     "end",          "if",
    "else",         "case",        "casex",        "casez",     "randcase",     "let",
    "endcase",      "default",     "unique",       "unique0",   "priority",     "for",
    "while",        "repeat",      "forever",      "do",        "foreach",      "break",
    "continue",     "return",      "fork",         "join",      "join_any",     "join_none",
    "disable",      "wait",        "posedge",      "negedge",   "edge",         "or",
    "and",          "nand",        "nor",          "xor",       "xnor",         "not",
    "buf",          "bufif0",      "bufif1",       "notif0",    "notif1",       "pullup",
    "pulldown",     "generate",    "endgenerate",  "genvar",    "class",        "endclass",
    "extends",      "implements",  "virtual",      "pure",      "extern",       "rand",
    "randsequence", "randc",       "local",        "protected", "constraint",   "covergroup",
    "endgroup",     "function",    "endfunction",  "task",      "endtask",      "automatic",
    "static",       "const",       "import",       "export",    "timeunit",     "timeprecision",
    "assert",       "assume",      "cover",        "property",  "endproperty",  "sequence",
    "endsequence",  "inside",      "with",         "iff",       "release",      "force",
    "deassign",     "primitive",   "endprimitive", "specify",   "endspecify",   "table",
    "endtable",     "checker",     "endchecker",   "config",    "endconfig",    "library",
    "small",        "medium",      "large",        "scalared",  "vectored",     "highz0",
    "highz1",       "strong0",     "strong1",      "pull0",     "pull1",        "weak0",
    "weak1",        "cmos",        "rcmos",        "nmos",      "pmos",         "rnmos",
    "rpmos",        "tran",        "rtran",        "tranif0",   "tranif1",      "rtranif0",
    "rtranif1"};

bool contains_folded(std::string_view label, std::string_view part) {
  if (part.empty()) return true;
  const auto found =
      std::ranges::search(label, part, [](char a, char b) { return base::to_lower(a) == base::to_lower(b); });
  return !found.empty();
}

// Labels ascending without ASCII case: the first one whose folded start is not below the prefix.
template <class Row, class Label>
std::size_t first_not_below(std::span<const Row> rows, std::string_view prefix, Label label) {
  const auto below = [&](const Row& row) {
    const std::string_view text = label(row);
    const std::size_t n = std::min(text.size(), prefix.size());
    for (std::size_t at = 0; at < n; ++at) {
      const char a = base::to_lower(text[at]);
      const char b = base::to_lower(prefix[at]);
      if (a != b) return a < b;
    }
    return text.size() < prefix.size();
  };
  return static_cast<std::size_t>(std::ranges::partition_point(rows, below) - rows.begin());
}

struct Scored {
  std::size_t row = 0;
  Query::Score score;
  std::string_view label;
};

bool scored_before(const Scored& a, const Scored& b) {
  if (a.score == b.score && a.label == b.label) return a.row < b.row;
  if (member::better(a.score, a.label, b.score, b.label)) return true;
  if (member::better(b.score, b.label, a.score, a.label)) return false;
  return a.row < b.row;
}

// The 512 best, sorted; the answer is incomplete when as many matched.
std::vector<Scored> keep_best(std::vector<Scored> matches, Items& items) {
  if (matches.size() >= OrdinaryCap) items.mark_incomplete();
  if (matches.size() > OrdinaryCap) {
    std::ranges::nth_element(matches, matches.begin() + OrdinaryCap, scored_before);
    matches.resize(OrdinaryCap);
  }
  std::ranges::sort(matches, scored_before);
  return matches;
}

// What a source needs of the request.
struct Request {
  const state::Workspace& workspace;
  const state::Document& document;
  const word::Word& word;
  const std::optional<Query>& query;
  Items& items;

  bool matches(std::string_view label) const {
    return query ? query->score(label).has_value() : prefix_matches(label, word.prefix);
  }
};

// Visible or declared symbols, scored or in their own order.
void add_symbols(const Request& request, std::vector<const vlog_semantic::Symbol*> symbols, char tier) {
  if (request.query) {
    std::vector<std::pair<Query::Score, const vlog_semantic::Symbol*>> scored;
    for (const vlog_semantic::Symbol* symbol : symbols) {
      if (const auto score = request.query->score(symbol->name)) scored.emplace_back(*score, symbol);
    }
    std::ranges::stable_sort(scored, [](const auto& a, const auto& b) {
      return member::better(a.first, a.second->name, b.first, b.second->name);
    });
    symbols.clear();
    for (const auto& [score, symbol] : scored) symbols.push_back(symbol);
  } else {
    std::erase_if(symbols, [&](const auto* symbol) { return !prefix_matches(symbol->name, request.word.prefix); });
  }
  for (const vlog_semantic::Symbol* symbol : symbols) {
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(symbol->name, item_kind(symbol->kind), tier, declaration_detail(request.document, *symbol));
  }
}

void module_names(const Request& request) {
  const state::Candidates& store = request.workspace.candidates;
  const vlog_semantic::workspace::WorkspaceIndex& index = request.workspace.index();
  std::size_t offered = 0;
  for (const std::string& name : store.unit_names()) {
    if (!contains_folded(name, request.word.prefix)) continue;
    if (offered == ModuleNames) {
      request.items.mark_incomplete();
      break;
    }
    ++offered;
    std::string_view word = "module";
    for (const vlog_semantic::workspace::Def& def : index.units(name)) {
      if (!def.is_instantiable()) continue;
      if (def.kind == SymbolKind::Interface) word = "interface";
      break;
    }
    std::string detail(word);
    if (const auto path = module::nearest_definition(index, name, request.document.path)) {
      if (const auto file = path->file_name(); file && base::is_valid_utf8(*file))
        detail = fmt::format("{} — {}", word, *file);
    }
    request.items.simple(name, ItemKind::Module, '0', std::move(detail));
  }
}

void document_words(const Request& request) {
  if (request.items.full()) {
    request.items.mark_incomplete();
    return;
  }
  std::set<std::string_view> seen;
  std::vector<std::string_view> words;
  for (const Token& token : request.document.tokens.tokens) {
    if (!token.is(TokenKind::Ident) && !token.is(TokenKind::SystemIdent)) continue;
    const std::string_view text = request.document.tokens.text(token);
    if (token.start() == request.word.start || text.starts_with('\\') || text.starts_with('`')) continue;
    if (seen.insert(text).second) words.push_back(text);
  }
  std::vector<std::string_view> kept;
  if (request.query) {
    std::vector<Scored> scored;
    for (std::size_t row = 0; row < words.size(); ++row) {
      if (const auto score = request.query->score(words[row])) scored.push_back({row, *score, words[row]});
    }
    std::ranges::stable_sort(
        scored, [](const Scored& a, const Scored& b) { return member::better(a.score, a.label, b.score, b.label); });
    for (const Scored& entry : scored) kept.push_back(entry.label);
  } else {
    for (const std::string_view text : words) {
      if (prefix_matches(text, request.word.prefix)) kept.push_back(text);
    }
  }
  for (const std::string_view text : kept) {
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(text, ItemKind::Text, '3', "used in this file");
  }
}

struct Related {
  std::string label;
  std::string detail;
  SymbolKind kind = SymbolKind::Var;
};

void imported_items(const Request& request, std::optional<vlog_semantic::ScopeId> scope, std::vector<Related>& out) {
  const vlog_semantic::Semantics& model = request.document.semantics;
  const vlog_semantic::workspace::WorkspaceIndex& index = request.workspace.index();
  for (; scope && model.scopes.contains(*scope); scope = model.scopes[*scope].parent) {
    for (const vlog_semantic::Import& import : model.scopes[*scope].imports) {
      const auto& members = index.members_of(import.package);
      const auto take = [&](std::string_view name, const std::vector<vlog_semantic::workspace::Def>& defs) {
        if (defs.empty()) return;
        out.push_back({std::string(name),
                       fmt::format("{} — {}::{}", kind_word(defs.front().kind), import.package, name),
                       defs.front().kind});
      };
      if (import.is_wildcard()) {
        for (const auto& [name, defs] : members) take(name, defs);
      } else if (const auto found = members.find(import.item); found != members.end()) {
        take(found->first, found->second);
      }
    }
  }
}

// The class along the chain from `key` whose own members hold this very definition.
std::string owner_of(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view key, std::string_view name,
                     const vlog_semantic::workspace::Def& def) {
  std::string current(key);
  std::set<std::string> visited;
  while (true) {
    const auto& own = index.members_of(current);
    if (const auto found = own.find(name);
        found != own.end() && std::ranges::find(found->second, def) != found->second.end())
      return current;
    visited.insert(current);
    std::string base;
    if (const auto entry = index.tables().bases.find(current);
        entry != index.tables().bases.end() && !entry->second.empty()) {
      base = entry->second.front().name;
    } else if (const auto units = index.units(current);
               units.size() == 1 && units.front().kind == SymbolKind::Typedef && !units.front().type_name.empty()) {
      base = units.front().type_name;
    }
    if (const std::size_t separator = base.rfind("::"); separator != std::string::npos)
      base = base.substr(separator + 2);
    if (base.empty() || visited.contains(base)) return std::string(key);
    current = std::move(base);
  }
}

void inherited_members(const Request& request, std::optional<vlog_semantic::ScopeId> scope, std::vector<Related>& out) {
  const vlog_semantic::Semantics& model = request.document.semantics;
  while (scope && model.scopes.contains(*scope) && model.scopes[*scope].kind != vlog_semantic::ScopeKind::Class)
    scope = model.scopes[*scope].parent;
  if (!scope || !model.scopes.contains(*scope)) return;
  const std::optional<std::string> key = model.member_key(*scope);
  if (!key) return;
  const vlog_semantic::workspace::WorkspaceIndex& index = request.workspace.index();
  for (const vlog_semantic::workspace::NamedDef& named : vlog_semantic::workspace::members_of_chain_in(index, *key)) {
    const std::string owner = owner_of(index, *key, named.name, *named.def);
    out.push_back({std::string(named.name), fmt::format("{} — {}::{}", kind_word(named.def->kind), owner, named.name),
                   named.def->kind});
  }
}

void related_names(const Request& request) {
  const std::optional<vlog_semantic::ScopeId> scope = site::innermost_scope(request.document, request.word.start);
  std::vector<Related> candidates;
  imported_items(request, scope, candidates);
  inherited_members(request, scope, candidates);
  std::vector<std::pair<std::optional<Query::Score>, Related>> kept;
  for (Related& candidate : candidates) {
    if (request.query) {
      if (const auto score = request.query->score(candidate.label)) kept.emplace_back(*score, std::move(candidate));
    } else if (prefix_matches(candidate.label, request.word.prefix)) {
      kept.emplace_back(std::nullopt, std::move(candidate));
    }
  }
  std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
    if (a.first && b.first) return member::better(*a.first, a.second.label, *b.first, b.second.label);
    return a.second.label < b.second.label;
  });
  for (auto& [score, candidate] : kept)
    request.items.related(candidate.label, item_kind(candidate.kind), std::move(candidate.detail));
}

void design_units(const Request& request) {
  const state::Candidates& store = request.workspace.candidates;
  const std::span<const state::candidates::Candidate> units = store.units();
  std::vector<std::size_t> rows;
  if (request.query) {
    std::vector<Scored> scored;
    for (std::size_t row = 0; row < units.size(); ++row) {
      if ((store.unit_masks()[row] & request.query->mask()) != request.query->mask()) continue;
      if (const auto score = request.query->score(units[row].label)) scored.push_back({row, *score, units[row].label});
    }
    for (const Scored& entry : keep_best(std::move(scored), request.items)) rows.push_back(entry.row);
  } else {
    for (std::size_t row = first_not_below(units, request.word.prefix,
                                           [](const auto& unit) -> std::string_view { return unit.label; });
         row < units.size() && prefix_matches(units[row].label, request.word.prefix); ++row)
      rows.push_back(row);
  }
  for (const std::size_t row : rows) {
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(units[row].label, item_kind(units[row].kind), '5',
                         fmt::format("{} — {}", kind_word(units[row].kind), units[row].detail));
  }
}

void project_macros(const Request& request) {
  for (const state::candidates::Macro& macro : request.workspace.candidates.macros(request.word.prefix)) {
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(macro.name, ItemKind::Constant, '5', macro.detail);
  }
}

void keyword_source(const Request& request) {
  for (const std::string_view keyword : Keywords) {
    if (!prefix_matches(keyword, request.word.prefix)) continue;
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(keyword, ItemKind::Keyword, '7', "keyword");
  }
}

bool is_macro_name(const state::Candidates& store, std::string_view word) {
  const auto& macros = store.all_macros();
  const auto found =
      std::ranges::lower_bound(macros, word, state::candidates::name_less, &state::candidates::Macro::name);
  for (auto at = found; at != macros.end() && !state::candidates::name_less(word, at->name); ++at) {
    if (at->name == word) return true;
  }
  return false;
}

void project_words(const Request& request) {
  if (request.items.full()) {
    request.items.mark_incomplete();
    return;
  }
  const state::Candidates& store = request.workspace.candidates;
  const std::span<const std::string> words = store.words();
  std::vector<std::size_t> rows;
  if (request.query) {
    std::vector<Scored> scored;
    for (std::size_t row = 0; row < words.size(); ++row) {
      if ((store.word_masks()[row] & request.query->mask()) != request.query->mask()) continue;
      if (is_macro_name(store, words[row])) continue;
      if (const auto score = request.query->score(words[row])) scored.push_back({row, *score, words[row]});
    }
    for (const Scored& entry : keep_best(std::move(scored), request.items)) rows.push_back(entry.row);
  } else {
    for (std::size_t row =
             first_not_below(words, request.word.prefix, [](const std::string& w) -> std::string_view { return w; });
         row < words.size() && prefix_matches(words[row], request.word.prefix); ++row)
      rows.push_back(row);
  }
  for (const std::size_t row : rows) {
    if (request.items.full()) {
      request.items.mark_incomplete();
      return;
    }
    request.items.simple(words[row], ItemKind::Text, '8', "used in this project");
  }
}

templates::Sites sites_of(const state::Document& document, const word::Word& word) {
  if (!word.blank_head && !word.after_else) return {};
  const std::vector<site::Enclosing> scopes = site::enclosing_scopes(document, word.start);
  return {.statement = site::at_statement(document, scopes, word.start),
          .module_item = word.blank_head && site::at_module_item(document, scopes, word.start)};
}

void general(const Request& request, const Options& options) {
  const templates::Sites sites = sites_of(request.document, request.word);
  if (sites.module_item) module_names(request);
  add_symbols(request, site::visible_symbols(request.document, request.word.start), '1');
  std::vector<const vlog_semantic::Symbol*> declared;
  for (const vlog_semantic::Symbol& symbol : request.document.semantics.symbols) declared.push_back(&symbol);
  add_symbols(request, std::move(declared), '2');
  document_words(request);
  related_names(request);
  design_units(request);
  project_macros(request);
  if (sites.statement || sites.module_item) {
    templates::offer(request.items, sites, request.word.prefix,
                     site::layout_at(options.indent, request.document.text(), request.word.start),
                     templates::dialect(request.document.path), options.snippets);
  }
  keyword_source(request);
  project_words(request);
}

void macros_after_backtick(const Request& request) {
  std::vector<std::pair<std::string, std::string>> reachable;
  for (const base::Path& path : state::includes::reachable_from(request.workspace, request.document)) {
    const std::optional<vlog_semantic::workspace::FileId> file = request.workspace.index_file_id(path);
    if (!file) continue;
    const vlog_semantic::workspace::FileFacts* facts = request.workspace.index().facts_of(*file);
    if (!facts) continue;
    for (const vlog_parser::Define& define : facts->defines) {
      if (define.kind == vlog_parser::DefineKind::Define && prefix_matches(define.name, request.word.prefix))
        reachable.emplace_back(define.name, state::candidates::macro_of(define).detail);
    }
  }
  std::ranges::sort(reachable);
  reachable.erase(std::ranges::unique(reachable, {}, &std::pair<std::string, std::string>::first).begin(),
                  reachable.end());
  for (auto& [name, detail] : reachable) request.items.related("`" + name, ItemKind::Constant, std::move(detail));
  for (const state::candidates::Macro& macro : request.workspace.candidates.macros(request.word.prefix))
    request.items.simple("`" + macro.name, ItemKind::Constant, '5', macro.detail);
}

bool inside(const vlog_parser::Comment& comment, std::uint32_t caret) {
  if (comment.range.start >= caret) return false;
  return comment.text.starts_with("//") ? comment.range.end >= caret : comment.range.end > caret;
}

}  // namespace

std::span<const std::string_view> keywords() { return Keywords; }

bool is_silent(const state::Document& document, std::uint32_t caret) {
  const std::span<const Token> tokens = document.tokens.tokens;
  // Only the tokens around the caret can hold it, with the comments that lead the next one.
  std::size_t at = state::first_token_from(tokens, caret);
  const std::size_t from = at > 0 ? at - 1 : 0;
  for (at = from; at < tokens.size() && at <= from + 1; ++at) {
    const Token& token = tokens[at];
    if (token.is(TokenKind::String) && token.start() < caret && document.tokens.end_of(token) > caret) return true;
    for (const vlog_parser::Comment& comment : document.tokens.leading(token)) {
      if (inside(comment, caret)) return true;
    }
    if (const vlog_parser::Comment* trailing = document.tokens.trailing(token); trailing && inside(*trailing, caret))
      return true;
  }
  return false;
}

std::optional<List> complete(const state::Workspace& workspace, const state::Document& document, std::uint32_t caret,
                             const Options& options) {
  if (document.tokens.tokens.empty() || caret > document.text().size()) return std::nullopt;
  if (is_silent(document, caret)) return std::nullopt;
  const word::Word word = word::at(document.text(), caret);
  if (!word.after_backtick && word.access != word::Access::None)
    return member::member_answer(workspace, document, word, caret, options.snippets);

  const auto position = [&](std::uint32_t offset) {
    return document.line_index.utf16_position(document.text(), offset);
  };
  Items items(Range{position(word.anchor()), position(std::max(word.anchor(), caret))});
  const std::optional<Query> query =
      !word.after_backtick && word.prefix.size() >= 3 ? std::optional<Query>(std::in_place, word.prefix) : std::nullopt;
  const Request request{workspace, document, word, query, items};
  if (word.after_backtick) {
    macros_after_backtick(request);
  } else {
    general(request, options);
    if (!query) items.mark_incomplete();
  }
  return std::move(items).finish();
}

}  // namespace tarvex_server::features::completion
