// textDocument/documentSymbol (the outline as a tree, or null when the document is not open) and workspace/symbol
// (the project's declarations whose names hold the query, flat).
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::handlers {

struct DocumentSymbolParams {
  protocol::TextDocumentIdentifier text_document;

  static constexpr std::string_view Name = "DocumentSymbolParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &DocumentSymbolParams::text_document)};
};

struct WorkspaceSymbolParams {
  std::string query;

  static constexpr std::string_view Name = "WorkspaceSymbolParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("query", &WorkspaceSymbolParams::query)};
};

server::Outcome document_symbol(const state::Workspace& workspace, const DocumentSymbolParams& params);
server::Outcome workspace_symbol(const state::Workspace& workspace, const WorkspaceSymbolParams& params);

}  // namespace tarvex_server::handlers
