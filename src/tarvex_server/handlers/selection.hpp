// textDocument/selectionRange (one chain of enclosing ranges per position) and textDocument/linkedEditingRange (a
// name with its end label); both null when the document is not open.
#pragma once

#include <vector>

#include "tarvex_server/handlers/navigation.hpp"

namespace tarvex_server::handlers {

struct SelectionRangeParams {
  protocol::TextDocumentIdentifier text_document;
  std::vector<protocol::Position> positions;

  static constexpr std::string_view Name = "SelectionRangeParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &SelectionRangeParams::text_document),
                 protocol::codec::field("positions", &SelectionRangeParams::positions)};
};

server::Outcome selection_range(const state::Workspace& workspace, const SelectionRangeParams& params);
server::Outcome linked_editing_range(const state::Workspace& workspace, const PositionParams& params);

}  // namespace tarvex_server::handlers
