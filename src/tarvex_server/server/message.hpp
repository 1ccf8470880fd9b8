// The protocol's messages as the server core names them, and a few readings of them that it needs everywhere.
#pragma once

#include <string>
#include <string_view>

#include "json/json.hpp"
#include "tarvex_server/protocol/channel.hpp"
#include "tarvex_server/protocol/forward.hpp"
#include "tarvex_server/protocol/message.hpp"

namespace tarvex_server::server {

using json::Json;
using protocol::Clock;
using protocol::Message;
using protocol::Notification;
using protocol::Rejected;
using protocol::Request;
using protocol::RequestId;
using protocol::Response;
using protocol::ResponseError;
using protocol::UnreadableAnswer;
using Sender = protocol::Sender<Message>;
using Receiver = protocol::Receiver<Message>;
using Cancelled = protocol::CancelledSet;

// A key that tells the two kinds of id apart: 7 and "7" are different requests.
inline std::string id_key(const RequestId& id) {
  return id.index() == 0 ? std::to_string(std::get<0>(id)) : "\"" + std::get<1>(id);
}

inline std::string compact(const Json& value) { return json::write(value); }
// A complete, readable rendering for error texts.
std::string debug_text(const Message& message);

inline const Request* as_request(const Message& message) { return std::get_if<Request>(&message); }
inline const Notification* as_notification(const Message& message) { return std::get_if<Notification>(&message); }
inline const Response* as_response(const Message& message) { return std::get_if<Response>(&message); }
using protocol::is_notification;

}  // namespace tarvex_server::server
