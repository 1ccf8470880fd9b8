// The messages of the editor protocol (JSON-RPC 2.0), as values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "json/json.hpp"
#include "json/writer.hpp"

namespace tarvex_server::protocol {

using json::Json;

// An integer id and a string id never match, and a reply carries the id in the kind it came in.
using RequestId = std::variant<std::int64_t, std::string>;

Json id_to_json(const RequestId& id);
// 7 or "tarvex-7", for logs.
std::string id_text(const RequestId& id);

struct Request {
  RequestId id;
  std::string method;
  Json params;  // null when absent

  bool operator==(const Request&) const = default;
};

struct Notification {
  std::string method;
  Json params;  // null when absent

  bool operator==(const Notification&) const = default;
};

struct ResponseError {
  std::int32_t code;
  std::string message;

  bool operator==(const ResponseError&) const = default;
};

struct Response {
  RequestId id;
  base::Result<Json, ResponseError> outcome;

  static Response success(RequestId id, Json result) { return {std::move(id), std::move(result)}; }
  static Response failure(RequestId id, std::int32_t code, std::string message) {
    return {std::move(id), base::fail(ResponseError{code, std::move(message)})};
  }

  bool operator==(const Response&) const = default;
};

// An answer from the editor that cannot be read: its id or its error has no kind the protocol allows. It answers
// nothing the server could match, so the server drops it and says why in its log.
struct UnreadableAnswer {
  std::string reason;

  bool operator==(const UnreadableAnswer&) const = default;
};

// A message from the editor that breaks the protocol's rules: a body that is no JSON, a value that is no message
// object, an id of no kind the protocol allows, a method that is no string, an `initialize` after the first. It
// cannot be served, but the stream goes on behind it. The server answers it with `error`, under its id or, when none
// could be read, under a null id; written, it is that error response. One without an id whose `method` is no string
// is a notification, which is never answered: the server only logs it.
struct Rejected {
  std::optional<RequestId> id;
  ResponseError error;
  bool notification = false;

  bool operator==(const Rejected&) const = default;
};

using Message = std::variant<Request, Response, Notification, UnreadableAnswer, Rejected>;

bool is_request(const Message& message, std::string_view method);
bool is_notification(const Message& message, std::string_view method);

// A message read from the wire. None for a response whose id is null, which answers nothing that could be
// matched; an unreadable answer for a response whose id or error cannot be read; a rejected message for a value
// that is no message.
std::optional<Message> decode_message(const Json& value);
// The same for the body of a frame: a body that is no JSON is rejected too.
std::optional<Message> read_message(std::string_view body);

// The rejection of an `initialize` after the first, which the protocol allows only once.
Rejected repeated_initialize(RequestId id);

// A message's params or result as a tree to read, the same value the editor reads: what was written ahead as its
// text (`encode_written`), whole or in part, is read back from it. For readers of the messages sent, such as tests;
// the server itself never reads them.
Json readable(const Json& value);

// Always with "jsonrpc":"2.0"; null params are left out, and a success always has a result. An unreadable answer
// only comes from the editor and is never written, nor is a rejected notification.
Json encode_message(const Message& message);
// The text of `encode_message`, written without copying the params or the result: those can be a big document's
// worth of answer.
std::string write_message(const Message& message);
// The same text in pieces to send one after another, each big canonical text in the params or the result
// borrowed from `message` rather than copied.
json::PiecedText message_text(const Message& message);

}  // namespace tarvex_server::protocol
