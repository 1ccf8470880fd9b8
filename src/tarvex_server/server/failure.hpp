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

}  // namespace tarvex_server::server
