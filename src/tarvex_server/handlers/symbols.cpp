#include "tarvex_server/handlers/symbols.hpp"

#include "tarvex_server/features/symbols.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/protocol/codec.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

Json encode(const features::symbols::DocumentSymbol& symbol) {
  Json encoded{{"name", symbol.name},
               {"detail", symbol.detail},
               {"kind", symbol.kind},
               {"range", range_json(symbol.start, symbol.end)},
               {"selectionRange", range_json(symbol.selection_start, symbol.selection_end)}};
  if (!symbol.children.empty()) {
    Json children = Json::array();
    for (const auto& child : symbol.children) children.push_back(encode(child));
    encoded["children"] = std::move(children);
  }
  return encoded;
}

}  // namespace

base::Result<DocumentSymbolParams> DocumentSymbolParams::decode(const Json& params) {
  return protocol::codec::read<DocumentSymbolParams>(params);
}

base::Result<WorkspaceSymbolParams> WorkspaceSymbolParams::decode(const Json& params) {
  return protocol::codec::read<WorkspaceSymbolParams>(params);
}

server::Outcome document_symbol(server::Server& server, const DocumentSymbolParams& params) {
  const auto symbols = features::symbols::document_symbols(server.workspace, params.text_document.uri.text());
  if (!symbols) return Json();
  Json array = Json::array();
  for (const auto& symbol : *symbols) array.push_back(encode(symbol));
  return array;
}

server::Outcome workspace_symbol(server::Server& server, const WorkspaceSymbolParams& params) {
  Json array = Json::array();
  for (const auto& symbol : features::symbols::workspace_symbols(server.workspace, params.query)) {
    Json encoded{{"name", symbol.name},
                 {"kind", symbol.kind},
                 {"location", Json{{"uri", symbol.location.uri},
                                   {"range", range_json(symbol.location.start, symbol.location.end)}}}};
    if (symbol.container) encoded["containerName"] = *symbol.container;
    array.push_back(std::move(encoded));
  }
  return array;
}

}  // namespace tarvex_server::handlers
