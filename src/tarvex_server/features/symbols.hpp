// The outline of one document, and the declarations of the whole project whose names hold a query.
#pragma once

#include <cstdint>
#include <optional>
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

struct DocumentSymbol {
  std::string name;
  std::string_view detail;
  std::uint32_t kind = 0;
  vlog_parser::Utf16Position start, end;                      // the whole declaration
  vlog_parser::Utf16Position selection_start, selection_end;  // its name
  std::vector<DocumentSymbol> children;
};

struct SymbolInformation {
  std::string name;
  std::uint32_t kind = 0;
  Location location;
  std::optional<std::string> container;
};

// None for a symbol without a name, which hides what it holds too.
std::optional<DocumentSymbol> convert(const state::Document& document, const vlog_semantic::DocumentSymbol& entry);
// None when the document is not open.
std::optional<std::vector<DocumentSymbol>> document_symbols(const state::Workspace& workspace, std::string_view uri);
std::vector<SymbolInformation> workspace_symbols(const state::Workspace& workspace, std::string_view query);

}  // namespace tarvex_server::features::symbols
