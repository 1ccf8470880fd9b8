#include "tarvex_server/handlers/hover.hpp"

#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {

server::Outcome hover(const state::Workspace& workspace, const PositionParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return server::Json();
  const auto card = features::hover::hover_at(workspace, params.text_document.uri.text(), *offset);
  if (!card) return server::Json();
  return protocol::encode(
      protocol::Hover{.contents = {.value = card->markdown}, .range = protocol::range(card->start, card->end)});
}

}  // namespace tarvex_server::handlers
