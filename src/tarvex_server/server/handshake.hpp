// The `initialize` handshake: what the editor's parameters tell the server, and the exchange itself.
#pragma once

#include "base/result.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

// Reads the workspace roots, the storage path and the client flags; parameters of any shape are accepted.
Handover read_initialize_params(const Json& params);
// Whether the client formats several ranges in one request.
bool declares_ranges_support(const Json& params);

// Waits for `initialize`, answers it and waits for `initialized`; the error says what came instead.
base::Result<Handover> handshake(protocol::Connection& connection, bool verbose);

}  // namespace tarvex_server::server
