#include "tarvex_server/features/nav.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "tarvex_server/state/includes.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using state::Document;
using state::Workspace;
using vlog_semantic::ReferenceId;
using vlog_semantic::Semantics;
using vlog_semantic::Symbol;
using vlog_semantic::SymbolId;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::IndexedDefine;

Location located(std::string uri, const Document& document, TextRange range) {
  return {std::move(uri), document.line_index.utf16_position(document.text(), range.start),
          document.line_index.utf16_position(document.text(), range.end)};
}

// The newest define of the name, undefines skipped.
const vlog_parser::Define* newest_define(const Document& document, std::string_view name) {
  for (auto entry = document.defines.entries.rbegin(); entry != document.defines.entries.rend(); ++entry) {
    if (entry->name == name && entry->kind == vlog_parser::DefineKind::Define) return &*entry;
  }
  return nullptr;
}

std::optional<Location> include_target(const Workspace& workspace, const Document& document, std::uint32_t offset) {
  const auto include = state::includes::include_at(document.text(), document.line_index, offset);
  if (!include) return std::nullopt;
  const std::optional<base::Path> path = state::includes::resolve_for_doc(workspace, document, *include);
  if (!path) return std::nullopt;
  std::optional<std::string> uri = locate::uri_of(*path);
  if (!uri) return std::nullopt;
  return Location{std::move(*uri), {}, {}};
}

// Empty when the macro step gives no answer and the symbol step decides.
std::vector<Location> macro_definition(const Workspace& workspace, std::string_view uri, const Document& document,
                                       std::string_view name) {
  if (const vlog_parser::Define* define = newest_define(document, name)) {
    if (define->name_range.empty()) return {};
    return {located(nav::path_to_uri_or_self(workspace, uri), document, define->name_range)};
  }
  std::vector<IndexedDefine> defines;
  for (const IndexedDefine& entry : workspace.index().find_define(name)) {
    if (entry.define->kind == vlog_parser::DefineKind::Define) defines.push_back(entry);
  }
  std::vector<Location> found;
  for (const IndexedDefine& entry : hover::narrowed_to_the_include_graph(workspace, document, std::move(defines))) {
    const base::Path* path = workspace.index().path_of(entry.file);
    if (!path) continue;
    const TextRange range = entry.define->name_range;
    if (std::optional<Location> location = locate::location(workspace, *path, range.start, range.end))
      found.push_back(std::move(*location));
  }
  return found;
}

// A port or argument that a header names is declared again in the body, as in `input wire a, b;`: the name there,
// which the symbol's references hold as a further declaration.
std::optional<TextRange> body_name(const Semantics& semantics, const Symbol& symbol) {
  const TextRange declaration = *symbol.second_range;
  for (const SymbolId id : semantics.symbols_named(symbol.name)) {
    if (&semantics.symbols[id] != &symbol) continue;
    for (const ReferenceId reference : semantics.references_of(id)) {
      const vlog_semantic::Reference& found = semantics.references[reference];
      if (found.role == vlog_semantic::Role::Declaration && declaration.start <= found.range.start &&
          found.range.end <= declaration.end) {
        return found.range;
      }
    }
  }
  return std::nullopt;
}

std::vector<Location> symbol_definition(const Workspace& workspace, std::string_view uri, const Document& document,
                                        std::uint32_t offset) {
  const auto definition = document.external.definition_of(document.semantics, offset);
  if (!definition) return {};
  std::vector<Location> found;
  if (const Symbol* const* local = std::get_if<const Symbol*>(&*definition)) {
    const Symbol& symbol = **local;
    if (symbol.name_range.empty()) return {};
    const std::string target = nav::path_to_uri_or_self(workspace, uri);
    if (symbol.second_range) {
      if (const std::optional<TextRange> name = body_name(document.semantics, symbol))
        found.push_back(located(target, document, *name));
    }
    found.push_back(located(target, document, symbol.name_range));
    return found;
  }
  for (const Def& def : std::get<vlog_semantic::workspace::Defs>(*definition)) {
    if (std::optional<Location> location = nav::indexed_location(workspace, def)) found.push_back(std::move(*location));
  }
  return found;
}

const Symbol* symbol_of(const Semantics& semantics, SymbolId symbol) {
  return semantics.symbols.contains(symbol) ? &semantics.symbols[symbol] : nullptr;
}

}  // namespace

std::optional<std::string_view> hover::macro_name(std::string_view token) {
  if (token.size() < 2 || token.front() != '`') return std::nullopt;
  std::size_t end = 1;
  while (end < token.size() && is_identifier_byte(token[end])) ++end;
  if (end == 1) return std::nullopt;
  return token.substr(1, end - 1);
}

bool hover::spells_exactly(std::string_view text, std::uint32_t start, std::uint32_t end, std::string_view name) {
  if (start > end || end > text.size()) return false;
  const auto continuation = [&](std::uint32_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  if (continuation(start) || continuation(end)) return false;
  if (text.substr(start, end - start) != name) return false;
  if (start > 0 && is_identifier_byte(text[start - 1])) return false;
  return end >= text.size() || !is_identifier_byte(text[end]);
}

std::vector<IndexedDefine> hover::narrowed_to_the_include_graph(const Workspace& workspace, const Document& document,
                                                                std::vector<IndexedDefine> defines) {
  if (defines.size() < 2) return defines;
  const std::set<base::Path> reached = state::includes::reachable_from(workspace, document);
  if (reached.empty()) return defines;
  std::vector<IndexedDefine> kept;
  for (const IndexedDefine& entry : defines) {
    const base::Path* path = workspace.index().path_of(entry.file);
    if (!path) continue;
    const bool reachable = reached.contains(*path) || std::ranges::any_of(reached, [&](const base::Path& other) {
                             return Workspace::is_same_file(*path, other);
                           });
    if (reachable) kept.push_back(entry);
  }
  return kept.size() == 1 ? kept : defines;
}

const vlog_parser::Token* nav::macro_use_at(const Document& document, std::uint32_t offset) {
  const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
  const std::size_t after = state::first_token_from(tokens, offset + 1);
  if (after == 0) return nullptr;
  const vlog_parser::Token& token = tokens[after - 1];
  if (!document.tokens.range_of(token).contains(offset) || !token.is(vlog_parser::TokenKind::Ident) ||
      !document.tokens.text(token).starts_with('`'))
    return nullptr;
  return &token;
}

std::vector<Location> nav::definition(const Workspace& workspace, std::string_view uri, std::uint32_t offset) {
  const Document* document = workspace.document(uri);
  if (!document) return {};
  if (std::optional<Location> include = include_target(workspace, *document, offset)) return {std::move(*include)};
  if (const vlog_parser::Token* token = macro_use_at(*document, offset)) {
    // A macro's arguments are part of its use's token; a name among them is not the macro.
    const auto name = hover::macro_name(document->tokens.text(*token));
    if (name && offset <= token->start() + name->size()) {
      std::vector<Location> found = macro_definition(workspace, uri, *document, *name);
      if (!found.empty()) return found;
    }
  }
  return symbol_definition(workspace, uri, *document, offset);
}

// An indexed definition in a file that is not open is placed by the positions stored with it.
std::optional<Location> nav::indexed_location(const Workspace& workspace, const Def& def) {
  const base::Path* path = workspace.index().path_of(def.file);
  if (!path) return std::nullopt;
  if (workspace.open_document_for_path(*path) || !def.lines.positions)
    return locate::location(workspace, *path, def.name_range.start, def.name_range.end);
  std::optional<std::string> uri = locate::uri_of(*path);
  if (!uri) return std::nullopt;
  return Location{std::move(*uri), def.lines.positions->name_start, def.lines.positions->name_end};
}

std::string nav::path_to_uri_or_self(const Workspace& workspace, std::string_view uri) {
  const Document* document = workspace.document(uri);
  if (document && document->path) {
    if (std::optional<std::string> own = locate::uri_of(*document->path)) return std::move(*own);
  }
  return std::string(uri);
}

std::vector<TextRange> nav::occurrences(const Semantics& semantics, std::optional<SymbolId> symbol,
                                        bool include_declaration) {
  std::vector<TextRange> ranges;
  if (!symbol || !semantics.symbols.contains(*symbol)) return ranges;
  for (const ReferenceId reference : semantics.references_of(*symbol))
    ranges.push_back(semantics.references[reference].range);
  if (include_declaration) ranges.push_back(semantics.symbols[*symbol].name_range);
  std::erase_if(ranges, [](TextRange range) { return range.empty(); });
  const auto key = [](TextRange range) { return std::pair(range.start, range.end); };
  std::ranges::sort(ranges, {}, key);
  ranges.erase(std::ranges::unique(ranges, {}, key).begin(), ranges.end());
  return ranges;
}

std::optional<Def> nav::indexed_def_in_file(const Workspace& workspace, const Semantics& semantics, SymbolId symbol,
                                            FileId file) {
  const Symbol* declared = symbol_of(semantics, symbol);
  if (!declared) return std::nullopt;
  vlog_semantic::workspace::Defs found;
  if (declared->scope == vlog_semantic::RootScope) {
    found = workspace.index().units(declared->name);
  } else {
    const std::optional<std::string> key = semantics.member_key(declared->scope);
    if (!key) return std::nullopt;
    found = workspace.index().member(*key, declared->name, vlog_semantic::workspace::Reach::Hierarchical);
  }
  if (found.size() != 1 || found.front().file != file || found.front().kind != declared->kind) return std::nullopt;
  return found.front();
}

bool nav::hierarchical_only(const vlog_semantic::workspace::WorkspaceIndex& index, const Def& definition,
                            std::string_view name) {
  return std::ranges::any_of(
      index.hierarchical_declarations(name),
      [&](const vlog_semantic::workspace::WorkspaceSymbol& entry) { return *entry.def == definition; });
}

bool nav::has_target(const Document& document, ReferenceId reference, std::span<const Def> wanted) {
  const vlog_semantic::workspace::ExternalTarget* target = document.external.get(reference);
  return target && std::ranges::equal(target->defs, wanted);
}

std::vector<TextRange> nav::external_occurrences(const Document& document, std::string_view name,
                                                 std::span<const Def> wanted) {
  std::vector<TextRange> ranges;
  const Semantics& semantics = document.semantics;
  for (const ReferenceId id : semantics.references.ids()) {
    const vlog_semantic::Reference& reference = semantics.references[id];
    if (reference.name == name && !reference.range.empty() && has_target(document, id, wanted))
      ranges.push_back(reference.range);
  }
  return ranges;
}

std::vector<TextRange> nav::symbol_highlights(const Document& document, std::uint32_t offset) {
  const Semantics& semantics = document.semantics;
  const std::optional<ReferenceId> occurrence = semantics.reference_id_at(offset);
  if (occurrence && semantics.references[*occurrence].resolution.is_local())
    return occurrences(semantics, semantics.references[*occurrence].resolution.symbol, true);
  if (const std::optional<SymbolId> declared = semantics.symbol_at(offset))
    return occurrences(semantics, declared, true);
  if (!occurrence) return {};
  const vlog_semantic::workspace::ExternalTarget* target = document.external.get(*occurrence);
  if (!target || target->defs.empty()) return {};
  return external_occurrences(document, semantics.references[*occurrence].name, target->defs);
}

}  // namespace tarvex_server::features
