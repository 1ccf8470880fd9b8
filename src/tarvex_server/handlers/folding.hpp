// textDocument/foldingRange: the document's whole-line folds, or null when it is not open.
#pragma once

#include "tarvex_server/handlers/symbols.hpp"

namespace tarvex_server::handlers {

server::Outcome folding_range(const state::Workspace& workspace, const DocumentSymbolParams& params);

}  // namespace tarvex_server::handlers
