#include "tarvex_server/protocol/forward.hpp"

#include <functional>
#include <limits>

#include "base/os/thread.hpp"
#include "tarvex_server/protocol/methods.hpp"

namespace tarvex_server::protocol {
namespace {

constexpr std::size_t QueueStackSize = std::size_t{1} << 20;
constexpr std::int32_t RequestCancelled = -32800;

void move_messages(Receiver<Message>& layer, Sender<Message>& queue) {
  while (std::optional<Message> message = layer.recv()) {
    const bool shutdown = is_request(*message, method::Shutdown);
    if (!queue.send(*std::move(message))) return;
    if (shutdown) return;
  }
}

std::optional<RequestId> id_of(const Json& id) {
  if (id.is_string()) return RequestId(id.get<std::string>());
  if (!id.is_number_integer()) return std::nullopt;
  if (id.is_number_unsigned()) {
    if (id.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return RequestId(static_cast<std::int64_t>(id.get<std::uint64_t>()));
  }
  const std::int64_t number = id.get<std::int64_t>();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return RequestId(number);
}

}  // namespace

base::Result<Receiver<Message>> forward(Receiver<Message> layer) {
  auto [sender, queue] = unbounded_channel<Message>();
  auto started = base::os::Thread::start("tarvex-queue", QueueStackSize,
                                         [layer = std::move(layer), sender = std::move(sender)]() mutable {
                                           Receiver<Message> from = std::move(layer);
                                           Sender<Message> to = std::move(sender);
                                           move_messages(from, to);
                                         });
  if (!started) return base::fail("cannot start the queue thread: " + started.error());
  started->detach();
  return std::move(queue);
}

std::size_t RequestIdHash::operator()(const RequestId& id) const {
  return std::visit([](const auto& value) { return std::hash<std::decay_t<decltype(value)>>()(value); }, id) ^
         id.index();
}

std::optional<RequestId> cancelled_id(const Message& message) {
  const Notification* cancel = std::get_if<Notification>(&message);
  if (!cancel || cancel->method != method::CancelRequest) return std::nullopt;
  if (cancel->params.is_array()) {
    if (cancel->params.size() != 1) return std::nullopt;
    return id_of(cancel->params[0]);
  }
  const Json* id = json::member(cancel->params, "id");
  if (!id) return std::nullopt;
  return id_of(*id);
}

CancelledSet cancelled_in(std::span<const Message> batch) {
  CancelledSet requests;
  for (const Message& message : batch) {
    if (const Request* request = std::get_if<Request>(&message)) requests.insert(request->id);
  }
  CancelledSet cancelled;
  for (const Message& message : batch) {
    const std::optional<RequestId> id = cancelled_id(message);
    if (id && requests.contains(*id)) cancelled.insert(*id);
  }
  return cancelled;
}

Response cancelled_response(RequestId id) {
  return Response::failure(std::move(id), RequestCancelled, "tarvex: request cancelled by the client");
}

}  // namespace tarvex_server::protocol
