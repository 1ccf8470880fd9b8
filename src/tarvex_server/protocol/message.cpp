#include "tarvex_server/protocol/message.hpp"

#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/core.h>

#include "base/overloaded.hpp"
#include "base/text.hpp"

namespace tarvex_server::protocol {
namespace {

using base::fail;
using base::Result;
using json::member;

Result<RequestId, std::string> decode_id(const Json& id) {
  if (id.is_string()) return RequestId(id.get<std::string>());
  if (id.is_number_integer() && !id.is_number_unsigned()) return RequestId(id.get<std::int64_t>());
  if (id.is_number_unsigned() && id.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())
    return RequestId(static_cast<std::int64_t>(id.get<std::uint64_t>()));
  return fail(fmt::format("a message id must be an integer or a string, not {}", base::echoed(json::write(id))));
}

Json params_of(const Json& message) {
  const Json* params = member(message, "params");
  return params ? *params : Json();
}

Result<ResponseError, std::string> decode_error(const Json& error) {
  const Json* code = member(error, "code");
  const Json* message = member(error, "message");
  if (!code || !code->is_number_integer() || !message || !message->is_string())
    return fail(std::string("an error response needs an integer code and a message"));
  // A code of 0 or more may be held as an unsigned number; its class says nothing of its value.
  const bool fits = code->is_number_unsigned()
                        ? code->get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                        : code->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              code->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) return fail(fmt::format("an error code must fit 32 bits, not {}", json::write(*code)));
  const std::int32_t number = code->is_number_unsigned() ? static_cast<std::int32_t>(code->get<std::uint64_t>())
                                                         : static_cast<std::int32_t>(code->get<std::int64_t>());
  return ResponseError{number, message->get<std::string>()};
}

// The JSON-RPC codes of a message that cannot be served, whatever its method.
constexpr std::int32_t ParseError = -32700;
constexpr std::int32_t InvalidRequest = -32600;

Rejected invalid(std::optional<RequestId> id, std::string message) {
  return Rejected{.id = std::move(id), .error = {InvalidRequest, std::move(message)}};
}

Result<Response, std::string> decode_response(const Json& value, const Json& id) {
  RequestId decoded = TRY(decode_id(id));
  const Json* error = member(value, "error");
  if (error && !error->is_null()) {
    ResponseError failure = TRY(decode_error(*error));
    return Response{std::move(decoded), fail(std::move(failure))};
  }
  const Json* result = member(value, "result");
  return Response::success(std::move(decoded), result ? *result : Json());
}

}  // namespace

Json id_to_json(const RequestId& id) {
  return std::visit([](const auto& value) { return Json(value); }, id);
}

std::string id_text(const RequestId& id) { return json::write(id_to_json(id)); }

bool is_request(const Message& message, std::string_view method) {
  const Request* request = std::get_if<Request>(&message);
  return request && request->method == method;
}

bool is_notification(const Message& message, std::string_view method) {
  const Notification* notification = std::get_if<Notification>(&message);
  return notification && notification->method == method;
}

std::optional<Message> decode_message(const Json& value) {
  if (!value.is_object()) return invalid(std::nullopt, "a message must be a JSON object");
  const Json* method = member(value, "method");
  const Json* id = member(value, "id");
  if (method && method->is_string()) {
    if (!id) return Message(Notification{method->get<std::string>(), params_of(value)});
    Result<RequestId, std::string> decoded = decode_id(*id);
    if (!decoded) return invalid(std::nullopt, "`id` must be a string or an integer");
    return Message(Request{std::move(*decoded), method->get<std::string>(), params_of(value)});
  }
  if (!method && (member(value, "result") || member(value, "error"))) {
    if (!id) return Message(UnreadableAnswer{"an answer needs an id"});
    if (id->is_null()) return std::nullopt;
    Result<Response, std::string> response = decode_response(value, *id);
    if (!response) return Message(UnreadableAnswer{std::move(response).error()});
    return Message(std::move(*response));
  }
  std::optional<RequestId> readable;
  if (id) {
    if (Result<RequestId, std::string> decoded = decode_id(*id)) readable = std::move(*decoded);
  }
  Rejected rejected = invalid(std::move(readable), "a message needs a string `method`");
  // With a method and no id it was meant as a notification, which is never answered.
  rejected.notification = method && !id;
  return Message(std::move(rejected));
}

std::optional<Message> read_message(std::string_view body) {
  const auto value = json::parse(body);
  if (!value) {
    return Message(
        Rejected{.id = std::nullopt, .error = {ParseError, fmt::format("parse error: {}", value.error().describe())}});
  }
  return decode_message(*value);
}

Rejected repeated_initialize(RequestId id) { return invalid(std::move(id), "`initialize` may only be sent once"); }

namespace {

// What every message holds beside its content: the protocol's version, and its id and method where it has them.
Json envelope(const Message& message) {
  Json value = Json::object({{"jsonrpc", "2.0"}});
  std::visit(base::Overloaded{
                 [&](const Request& request) {
                   value["id"] = id_to_json(request.id);
                   value["method"] = request.method;
                 },
                 [&](const Notification& notification) { value["method"] = notification.method; },
                 [&](const Response& response) { value["id"] = id_to_json(response.id); },
                 [](const UnreadableAnswer&) { throw std::logic_error("an unreadable answer is never written"); },
                 [&](const Rejected& rejected) {
                   if (rejected.notification) throw std::logic_error("a rejected notification is never answered");
                   value["id"] = rejected.id ? id_to_json(*rejected.id) : Json();
                 },
             },
             message);
  return value;
}

// The member that carries a message's content: the parameters of a request or notification, left out when null,
// or the result of a response, which may itself be null. An error response and a rejection have none; their error
// is written instead.
struct Content {
  std::string_view key;
  const Json* value = nullptr;
};

Content content_of(const Message& message) {
  return std::visit(
      base::Overloaded{
          [](const Request& request) {
            return Content{"params", request.params.is_null() ? nullptr : &request.params};
          },
          [](const Notification& notification) {
            return Content{"params", notification.params.is_null() ? nullptr : &notification.params};
          },
          [](const Response& response) { return Content{"result", response.outcome ? &*response.outcome : nullptr}; },
          [](const UnreadableAnswer&) -> Content { throw std::logic_error("an unreadable answer is never written"); },
          [](const Rejected&) { return Content{"error"}; },
      },
      message);
}

const ResponseError* error_of(const Message& message) {
  if (const auto* response = std::get_if<Response>(&message); response && !response->outcome)
    return &response->outcome.error();
  if (const auto* rejected = std::get_if<Rejected>(&message)) return &rejected->error;
  return nullptr;
}

}  // namespace

namespace {

bool holds_written_text(const Json& value) {
  if (value.is_binary()) return true;
  if (!value.is_structured()) return false;
  for (const Json& member : value) {
    if (holds_written_text(member)) return true;
  }
  return false;
}

}  // namespace

Json readable(const Json& value) {
  if (!holds_written_text(value)) return value;
  // Written canonically, so read back as it was meant.
  return *json::parse(json::write(value));
}

Json encode_message(const Message& message) {
  Json value = envelope(message);
  if (const Content content = content_of(message); content.value) {
    value[std::string(content.key)] = *content.value;
  } else if (const ResponseError* error = error_of(message)) {
    value["error"] = Json::object({{"code", error->code}, {"message", error->message}});
  }
  return value;
}

json::PiecedText message_text(const Message& message) {
  // Smaller answers are copied: a piece of their own costs the writer a write of its own.
  constexpr std::size_t Borrowed = std::size_t{64} << 10;
  const Content content = content_of(message);
  json::PiecedText text;
  if (!content.value || content.value->is_null()) {
    json::write_to(text.written, encode_message(message));
    return text;
  }
  // The content's key sorts after every key of the envelope, so it goes last, written on its own.
  json::write_to(text.written, envelope(message));
  text.written.pop_back();  // the closing brace
  text.written += ",\"";
  text.written += content.key;
  text.written += "\":";
  json::write_to(text, *content.value, Borrowed);
  text.written += '}';
  return text;
}

std::string write_message(const Message& message) { return message_text(message).joined(); }

}  // namespace tarvex_server::protocol
