// The server thread's own queue of incoming messages, and the matching of `$/cancelRequest` to requests.
#pragma once

#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/protocol/channel.hpp"
#include "tarvex_server/protocol/message.hpp"

namespace tarvex_server::protocol {

// Starts the thread "tarvex-queue", which moves every message of `layer` unchanged and in order into an unbounded
// queue, so that the reader never waits for a busy server, and returns the queue's receiving end. The thread stops
// when `layer` closes, when the queue's receiver is gone, or after it passed on a `shutdown` request: what follows
// (`exit` above all) stays in `layer`, where the server reads it itself. Nobody waits for the thread. One that cannot
// start is the error: the server cannot read `layer` in its place, which would hand it what follows `shutdown`.
base::Result<Receiver<Message>> forward(Receiver<Message> layer);

struct RequestIdHash {
  std::size_t operator()(const RequestId& id) const;
};
using CancelledSet = std::unordered_set<RequestId, RequestIdHash>;

// The id that a `$/cancelRequest` names: its params are an object with `id`, or an array of that one id; the id
// is a 32-bit integer or a string. Any other shape names nothing.
std::optional<RequestId> cancelled_id(const Message& message);
// The requests of the batch that a cancellation of the same batch names, before or after them.
CancelledSet cancelled_in(std::span<const Message> batch);
// Error -32800, "tarvex: request cancelled by the client".
Response cancelled_response(RequestId id);

}  // namespace tarvex_server::protocol
