// textDocument/hover: a Markdown card for the name or macro use under the caret, or null.
#pragma once

#include "tarvex_server/handlers/navigation.hpp"

namespace tarvex_server::handlers {

server::Outcome hover(server::Server& server, const PositionParams& params);

}  // namespace tarvex_server::handlers
