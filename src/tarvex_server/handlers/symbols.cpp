#include "tarvex_server/handlers/symbols.hpp"

#include "tarvex_server/features/symbols.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

// The most that a symbol's names, punctuation and numbers take, its name and detail aside.
constexpr std::size_t SymbolFrame = 300;

// The outline written from the model's entries as the feature reads them, each a protocol record only while it is
// written; a symbol whose children are all hidden has none rather than an empty list.
struct OutlineList {
  features::symbols::Outline* outline;
  std::span<const vlog_semantic::DocumentSymbol> entries;

  template <class Bytes>
  void write_to(json::BasicWriter<Bytes>& writer) const {
    writer.begin_array();
    for (const vlog_semantic::DocumentSymbol& entry : entries) {
      const std::optional<features::symbols::DocumentSymbol> symbol = outline->read(entry);
      if (!symbol) continue;
      protocol::codec::write_to(
          writer,
          protocol::DocumentSymbolView<OutlineList>{
              .name = symbol->name,
              .detail = symbol->detail,
              .kind = symbol->kind,
              .range = protocol::range(symbol->start, symbol->end),
              .selection_range = protocol::range(symbol->selection_start, symbol->selection_end),
              .children = outline->shows_any(symbol->children) ? std::optional(OutlineList{outline, symbol->children})
                                                               : std::nullopt,
          });
    }
    writer.end_array();
  }
};

}  // namespace

server::Outcome document_symbol(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  std::optional<features::symbols::Outline> outline =
      features::symbols::document_symbols(workspace, params.text_document.uri.text());
  if (!outline) return Json();
  const std::size_t size = 2 + outline->text_size(outline->entries(), SymbolFrame);
  return protocol::encode_written(OutlineList{&*outline, outline->entries()}, size);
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
