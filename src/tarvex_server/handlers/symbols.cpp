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

// The outline written from the feature's symbols as they stand, each a protocol record only while it is written.
struct Outline {
  std::span<const features::symbols::DocumentSymbol> symbols;

  template <class Bytes>
  void write_to(json::BasicWriter<Bytes>& writer) const {
    writer.begin_array();
    for (const features::symbols::DocumentSymbol& symbol : symbols) {
      protocol::codec::write_to(
          writer, protocol::DocumentSymbolView<Outline>{
                      .name = symbol.name,
                      .detail = symbol.detail,
                      .kind = symbol.kind,
                      .range = protocol::range(symbol.start, symbol.end),
                      .selection_range = protocol::range(symbol.selection_start, symbol.selection_end),
                      .children = symbol.children.empty() ? std::nullopt : std::optional(Outline{symbol.children}),
                  });
    }
    writer.end_array();
  }
};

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
  return protocol::encode_written(Outline{*symbols}, outline_size(*symbols));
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
