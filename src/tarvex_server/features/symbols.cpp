#include "tarvex_server/features/symbols.hpp"

#include <array>

#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/features/nav.hpp"

namespace tarvex_server::features::symbols {

std::uint32_t protocol_kind(vlog_semantic::SymbolKind kind) {
  static constexpr std::array<std::uint32_t, 26> Kinds{5,  11, 11, 24, 3, 13, 13, 13, 14, 14, 13, 26, 22,
                                                       12, 12, 14, 19, 2, 8,  5,  7,  5,  7,  7,  12, 12};
  const auto index = static_cast<std::size_t>(kind);
  return index < Kinds.size() ? Kinds[index] : 13;
}

// `near` is a line at or before the symbol's, as the last one converted gives it: the outline comes in text
// order, so each position is a step or two from the one before instead of a search of the whole text.
std::optional<DocumentSymbol> convert(const state::Document& document, const vlog_semantic::DocumentSymbol& entry,
                                      std::uint32_t& near) {
  const vlog_semantic::Semantics& semantics = document.semantics;
  if (!semantics.symbols.contains(entry.symbol)) return std::nullopt;
  const vlog_semantic::Symbol& symbol = semantics.symbols[entry.symbol];
  if (symbol.name_range.empty()) return std::nullopt;
  const vlog_parser::TextRange name = symbol.name_range;
  const bool encloses = symbol.range.start <= name.start && symbol.range.end >= name.end;
  const vlog_parser::TextRange whole = encloses ? symbol.range : name;
  const auto at = [&](std::uint32_t offset) {
    const vlog_parser::Utf16Position position = document.line_index.utf16_position(document.text(), offset, near);
    near = position.line;
    return position;
  };
  const vlog_parser::Utf16Position start = at(whole.start);
  const vlog_parser::Utf16Position end = at(whole.end);
  near = start.line;  // the name lies inside the whole
  DocumentSymbol converted{.name = std::string(symbol.name),
                           .detail = hover::kind_label(symbol.kind),
                           .kind = protocol_kind(symbol.kind),
                           .start = start,
                           .end = end,
                           .selection_start = at(name.start),
                           .selection_end = at(name.end)};
  converted.children.reserve(entry.children.size());
  for (const vlog_semantic::DocumentSymbol& child : entry.children) {
    if (std::optional<DocumentSymbol> shown = convert(document, child, near))
      converted.children.push_back(std::move(*shown));
  }
  return converted;
}

std::optional<std::vector<DocumentSymbol>> document_symbols(const state::Workspace& workspace, std::string_view uri) {
  const state::Document* document = workspace.document(uri);
  if (!document) return std::nullopt;
  std::vector<DocumentSymbol> symbols;
  const std::vector<vlog_semantic::DocumentSymbol> outline = document->semantics.outline_of(vlog_semantic::RootScope);
  symbols.reserve(outline.size());
  std::uint32_t near = 0;
  for (const vlog_semantic::DocumentSymbol& entry : outline) {
    if (std::optional<DocumentSymbol> shown = convert(*document, entry, near)) symbols.push_back(std::move(*shown));
  }
  return symbols;
}

std::vector<SymbolInformation> workspace_symbols(const state::Workspace& workspace, std::string_view query) {
  std::vector<SymbolInformation> found;
  const std::vector<vlog_semantic::workspace::WorkspaceSymbol> hits = workspace.index().workspace_symbols(query);
  for (std::size_t at = 0; at < hits.size() && at < WorkspaceHits; ++at) {
    const vlog_semantic::workspace::WorkspaceSymbol& hit = hits[at];
    std::optional<Location> location = nav::indexed_location(workspace, *hit.def);
    if (!location) continue;
    found.push_back({.name = std::string(hit.name),
                     .kind = protocol_kind(hit.def->kind),
                     .location = std::move(*location),
                     .container = hit.container ? std::optional<std::string>(*hit.container) : std::nullopt});
  }
  return found;
}

}  // namespace tarvex_server::features::symbols
