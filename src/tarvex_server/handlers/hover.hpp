// textDocument/hover: a Markdown card for the name or macro use under the caret, or null.
#pragma once

#include "tarvex_server/handlers/navigation.hpp"

namespace tarvex_server::handlers {

server::Outcome hover(const state::Workspace& workspace, const PositionParams& params);

}  // namespace tarvex_server::handlers
