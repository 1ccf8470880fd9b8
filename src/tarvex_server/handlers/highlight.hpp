// textDocument/documentHighlight (the two keywords of a pair, or every occurrence of one symbol in the document)
// and tarvex/scopePairs (the document's `begin` and `fork` blocks); both null when the document is not open.
#pragma once

#include "tarvex_server/handlers/navigation.hpp"

namespace tarvex_server::handlers {

using protocol::ScopePairsParams;

server::Outcome document_highlight(const state::Workspace& workspace, const PositionParams& params);
server::Outcome scope_pairs(const state::Workspace& workspace, const ScopePairsParams& params);

}  // namespace tarvex_server::handlers
