#include "tarvex_server/features/symbols.hpp"

#include <algorithm>
#include <array>

#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/state/folder_times.hpp"

namespace tarvex_server::features::symbols {

std::uint32_t protocol_kind(vlog_semantic::SymbolKind kind) {
  static constexpr std::array<std::uint32_t, 26> Kinds{5,  11, 11, 24, 3, 13, 13, 13, 14, 14, 13, 26, 22,
                                                       12, 12, 14, 19, 2, 8,  5,  7,  5,  7,  7,  12, 12};
  const auto index = static_cast<std::size_t>(kind);
  return index < Kinds.size() ? Kinds[index] : 13;
}

const vlog_semantic::Symbol* Outline::shown(const vlog_semantic::DocumentSymbol& entry) const {
  const vlog_semantic::Semantics& semantics = document_->semantics;
  if (!semantics.symbols.contains(entry.symbol)) return nullptr;
  const vlog_semantic::Symbol& symbol = semantics.symbols[entry.symbol];
  return symbol.name_range.empty() ? nullptr : &symbol;
}

bool Outline::shows_any(std::span<const vlog_semantic::DocumentSymbol> entries) const {
  return std::ranges::any_of(entries, [&](const vlog_semantic::DocumentSymbol& entry) { return shown(entry); });
}

std::size_t Outline::text_size(std::span<const vlog_semantic::DocumentSymbol> entries, std::size_t frame) const {
  std::size_t size = 0;
  for (const vlog_semantic::DocumentSymbol& entry : entries) {
    if (const vlog_semantic::Symbol* symbol = shown(entry))
      size += frame + symbol->name.size() + hover::kind_label(symbol->kind).size() + text_size(entry.children, frame);
  }
  return size;
}

std::optional<DocumentSymbol> Outline::read(const vlog_semantic::DocumentSymbol& entry) {
  const vlog_semantic::Symbol* symbol = shown(entry);
  if (!symbol) return std::nullopt;
  const vlog_parser::TextRange name = symbol->name_range;
  const bool encloses = symbol->range.start <= name.start && symbol->range.end >= name.end;
  const vlog_parser::TextRange whole = encloses ? symbol->range : name;
  const auto at = [&](std::uint32_t offset) {
    const vlog_parser::Utf16Position position = document_->line_index.utf16_position(document_->text(), offset, near_);
    near_ = position.line;
    return position;
  };
  const vlog_parser::Utf16Position start = at(whole.start);
  const vlog_parser::Utf16Position end = at(whole.end);
  near_ = start.line;  // the name lies inside the whole
  return DocumentSymbol{.name = symbol->name,
                        .detail = hover::kind_label(symbol->kind),
                        .kind = protocol_kind(symbol->kind),
                        .start = start,
                        .end = end,
                        .selection_start = at(name.start),
                        .selection_end = at(name.end),
                        .children = entry.children};
}

std::optional<Outline> document_symbols(const state::Workspace& workspace, std::string_view uri) {
  const state::Document* document = workspace.document(uri);
  if (!document) return std::nullopt;
  return Outline(*document, document->semantics.outline_of(vlog_semantic::RootScope));
}

std::vector<SymbolInformation> workspace_symbols(const state::Workspace& workspace, std::string_view query) {
  std::vector<SymbolInformation> found;
  // The index may still hold a file moved or deleted without a word from the editor: it takes no place in the answer.
  state::GoneFiles gone(workspace);
  for (const vlog_semantic::workspace::WorkspaceSymbol& hit : workspace.index().workspace_symbols(query)) {
    if (found.size() == WorkspaceHits) break;
    std::optional<Location> location = nav::indexed_location(workspace, *hit.def);
    if (!location || gone(location->uri)) continue;
    found.push_back({.name = std::string(hit.name),
                     .kind = protocol_kind(hit.def->kind),
                     .location = std::move(*location),
                     .container = hit.container ? std::optional<std::string>(*hit.container) : std::nullopt});
  }
  return found;
}

}  // namespace tarvex_server::features::symbols
