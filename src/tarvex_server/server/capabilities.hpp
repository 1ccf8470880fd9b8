// What the server tells the editor it offers, in its answer to `initialize`.
#pragma once

#include "tarvex_server/server/message.hpp"

namespace tarvex_server::server {

// The one client capability that changes the answer: whether it formats several ranges in one request.
Json initialize_result(bool ranges_support);

}  // namespace tarvex_server::server
