// What every handler gives: the result as JSON, or the failure that becomes its error response.
#pragma once

#include "base/result.hpp"
#include "tarvex_server/protocol/failure.hpp"
#include "tarvex_server/server/message.hpp"

namespace tarvex_server::server {

using protocol::Failure;

template <class T>
using Answer = base::Result<T, Failure>;

using Outcome = Answer<Json>;

// What a request whose work ran out of memory is answered with.
inline Failure out_of_memory() { return Failure::internal("out of memory"); }

}  // namespace tarvex_server::server
