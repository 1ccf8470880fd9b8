// The outline of one document, and the declarations of the whole project whose names hold a query.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_semantic/model.hpp"

namespace tarvex_server::features::symbols {

// A workspace-symbol answer converts at most this many of the index's hits.
inline constexpr std::size_t WorkspaceHits = 256;

// The editor protocol's symbol kind of a declaration.
std::uint32_t protocol_kind(vlog_semantic::SymbolKind kind);

// One symbol of a document's outline, converted for the editor only as it is read: its children stay the model's
// entries, read the same way in their turn, so no converted tree of the whole outline is ever held.
struct DocumentSymbol {
  std::string_view name;
  std::string_view detail;
  std::uint32_t kind = 0;
  vlog_parser::Utf16Position start, end;                      // the whole declaration
  vlog_parser::Utf16Position selection_start, selection_end;  // its name
  std::span<const vlog_semantic::DocumentSymbol> children;    // hidden ones among them
};

// Reads the outline of one document: the model's entries and the symbols they show. The entries are read in
// text order, parents before their children, as the outline is written; each position is then found a step or two
// from the one before instead of by a search of the whole text.
class Outline {
 public:
  Outline(const state::Document& document, std::vector<vlog_semantic::DocumentSymbol> entries)
      : document_(&document), entries_(std::move(entries)) {}

  std::span<const vlog_semantic::DocumentSymbol> entries() const { return entries_; }
  // None for a symbol without a name, which hides what it holds too.
  std::optional<DocumentSymbol> read(const vlog_semantic::DocumentSymbol& entry);
  bool shows_any(std::span<const vlog_semantic::DocumentSymbol> entries) const;
  // The bytes of the names and details the entries show, theirs and their children's, and `frame` more for each.
  std::size_t text_size(std::span<const vlog_semantic::DocumentSymbol> entries, std::size_t frame) const;

 private:
  const vlog_semantic::Symbol* shown(const vlog_semantic::DocumentSymbol& entry) const;

  const state::Document* document_;
  std::vector<vlog_semantic::DocumentSymbol> entries_;
  std::uint32_t near_ = 0;  // the line of the last position read, where the next is looked for from
};

struct SymbolInformation {
  std::string name;
  std::uint32_t kind = 0;
  Location location;
  std::optional<std::string> container;
};

// None when the document is not open.
std::optional<Outline> document_symbols(const state::Workspace& workspace, std::string_view uri);
std::vector<SymbolInformation> workspace_symbols(const state::Workspace& workspace, std::string_view query);

}  // namespace tarvex_server::features::symbols
