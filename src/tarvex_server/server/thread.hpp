// The server thread "tarvex-main": it builds the server state, starts the queue thread, runs the start-up phase
// and then the main loop, which waits for messages with deadlines and serves them in batches.
#pragma once

#include "base/result.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

// Starts the thread with a 32 MiB stack and waits for it; its failure, or that it panicked, is the error.
base::Result<void> run_server_thread(Connection connection, Handover handover);

// The body of the thread; the connection's receiving end is shared with the queue thread.
base::Result<void> serve_connection(Connection connection, Handover handover);

}  // namespace tarvex_server::server
