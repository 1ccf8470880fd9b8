// The messages of the editor protocol as the server core handles them: requests, responses and notifications,
// each holding its parameters or result as a JSON value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tarvex_server::server {

using Json = nlohmann::json;

// A number or a string; the two kinds never equal each other.
using RequestId = std::variant<std::int64_t, std::string>;

struct Request {
  RequestId id;
  std::string method;
  Json params;  // null when absent
};

struct ResponseError {
  std::int32_t code = 0;
  std::string message;
  std::optional<Json> data;
};

struct Response {
  RequestId id;
  std::optional<Json> result;  // exactly one of the two is set
  std::optional<ResponseError> error;

  static Response success(RequestId id, Json result) { return {std::move(id), std::move(result), std::nullopt}; }
  static Response failure(RequestId id, std::int32_t code, std::string message) {
    return {std::move(id), std::nullopt, ResponseError{code, std::move(message), std::nullopt}};
  }
};

struct Notification {
  std::string method;
  Json params;  // null when absent
};

using Message = std::variant<Request, Response, Notification>;

// Keys in ascending order, non-ASCII raw, invalid UTF-8 as U+FFFD.
std::string compact(const Json& value);

std::string id_text(const RequestId& id);
Json id_json(const RequestId& id);

// The whole message as JSON, with "jsonrpc"; null parameters are left out, a success always has "result".
Json to_json(const Message& message);
// Why the value is no message, as a phrase.
base::Result<Message> message_from_json(const Json& value);
// A complete, readable rendering for error texts.
std::string debug_text(const Message& message);

inline const Request* as_request(const Message& message) { return std::get_if<Request>(&message); }
inline const Notification* as_notification(const Message& message) { return std::get_if<Notification>(&message); }
inline const Response* as_response(const Message& message) { return std::get_if<Response>(&message); }
inline bool is_notification(const Message& message, std::string_view method) {
  const Notification* notification = as_notification(message);
  return notification && notification->method == method;
}

}  // namespace tarvex_server::server
