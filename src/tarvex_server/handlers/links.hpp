// textDocument/documentLink: each `include of an open document whose file is found, as a link to that file.
#pragma once

#include "tarvex_server/handlers/symbols.hpp"

namespace tarvex_server::handlers {

server::Outcome document_link(const state::Workspace& workspace, const DocumentSymbolParams& params);

}  // namespace tarvex_server::handlers
