#include "tarvex_server/handlers/symbols.hpp"

#include "tarvex_server/features/symbols.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

// The most that a symbol's names, punctuation and numbers take, its name and detail aside.
constexpr std::size_t SymbolFrame = 300;

std::size_t outline_size(std::span<const features::symbols::DocumentSymbol> symbols) {
  std::size_t size = 2;
  for (const features::symbols::DocumentSymbol& symbol : symbols)
    size += SymbolFrame + symbol.name.size() + symbol.detail.size() + outline_size(symbol.children);
  return size;
}

protocol::DocumentSymbol outline(features::symbols::DocumentSymbol&& symbol) {
  protocol::DocumentSymbol out{
      .name = std::move(symbol.name),
      .detail = std::string(symbol.detail),
      .kind = symbol.kind,
      .range = protocol::range(symbol.start, symbol.end),
      .selection_range = protocol::range(symbol.selection_start, symbol.selection_end),
  };
  if (!symbol.children.empty()) {
    out.children.emplace().reserve(symbol.children.size());
    for (auto& child : symbol.children) out.children->push_back(outline(std::move(child)));
  }
  return out;
}

}  // namespace

base::Result<DocumentSymbolParams> DocumentSymbolParams::decode(const Json& params) {
  return protocol::codec::read<DocumentSymbolParams>(params);
}

base::Result<WorkspaceSymbolParams> WorkspaceSymbolParams::decode(const Json& params) {
  return protocol::codec::read<WorkspaceSymbolParams>(params);
}

server::Outcome document_symbol(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  auto symbols = features::symbols::document_symbols(workspace, params.text_document.uri.text());
  if (!symbols) return Json();
  const std::size_t size = outline_size(*symbols);
  std::vector<protocol::DocumentSymbol> outlined;
  outlined.reserve(symbols->size());
  for (auto& symbol : *symbols) outlined.push_back(outline(std::move(symbol)));
  return protocol::encode_written(outlined, size);
}

server::Outcome workspace_symbol(const state::Workspace& workspace, const WorkspaceSymbolParams& params) {
  std::vector<protocol::SymbolInformation> found;
  for (const auto& symbol : features::symbols::workspace_symbols(workspace, params.query)) {
    found.push_back({
        .name = symbol.name,
        .kind = symbol.kind,
        .location = {.uri = symbol.location.uri, .range = protocol::range(symbol.location.start, symbol.location.end)},
        .container_name = symbol.container ? std::optional<std::string>(*symbol.container) : std::nullopt,
    });
  }
  return protocol::encode(found);
}

}  // namespace tarvex_server::handlers
