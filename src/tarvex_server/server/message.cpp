#include "tarvex_server/server/message.hpp"

#include <fmt/format.h>

#include "base/overloaded.hpp"

namespace tarvex_server::server {

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string id_text(const RequestId& id) {
  return std::visit(base::Overloaded{[](std::int64_t number) { return std::to_string(number); },
                                     [](const std::string& text) { return compact(Json(text)); }},
                    id);
}

Json id_json(const RequestId& id) {
  return std::visit([](const auto& value) { return Json(value); }, id);
}

Json to_json(const Message& message) {
  Json json = Json::object();
  json["jsonrpc"] = "2.0";
  std::visit(base::Overloaded{
                 [&](const Request& request) {
                   json["id"] = id_json(request.id);
                   json["method"] = request.method;
                   if (!request.params.is_null()) json["params"] = request.params;
                 },
                 [&](const Response& response) {
                   json["id"] = id_json(response.id);
                   if (response.error) {
                     Json error = {{"code", response.error->code}, {"message", response.error->message}};
                     if (response.error->data) error["data"] = *response.error->data;
                     json["error"] = std::move(error);
                   } else {
                     json["result"] = response.result.value_or(Json());
                   }
                 },
                 [&](const Notification& notification) {
                   json["method"] = notification.method;
                   if (!notification.params.is_null()) json["params"] = notification.params;
                 },
             },
             message);
  return json;
}

namespace {

base::Result<RequestId> id_from(const Json& id) {
  if (id.is_number_integer()) return RequestId(id.get<std::int64_t>());
  if (id.is_string()) return RequestId(id.get<std::string>());
  return base::fail(std::string("an id is a number or a string"));
}

Json params_of(const Json& value) {
  const auto found = value.find("params");
  return found == value.end() ? Json() : *found;
}

}  // namespace

base::Result<Message> message_from_json(const Json& value) {
  if (!value.is_object()) return base::fail(std::string("a message is an object"));
  const auto method = value.find("method");
  const auto id = value.find("id");
  if (method != value.end()) {
    if (!method->is_string()) return base::fail(std::string("a method is a string"));
    if (id == value.end()) return Message(Notification{method->get<std::string>(), params_of(value)});
    RequestId request_id = TRY(id_from(*id));
    return Message(Request{std::move(request_id), method->get<std::string>(), params_of(value)});
  }
  if (id == value.end()) return base::fail(std::string("a message has a method or an id"));
  RequestId response_id = TRY(id_from(*id));
  Response response{std::move(response_id), std::nullopt, std::nullopt};
  if (const auto error = value.find("error"); error != value.end() && error->is_object()) {
    ResponseError failure;
    if (const auto code = error->find("code"); code != error->end() && code->is_number_integer()) {
      failure.code = code->get<std::int32_t>();
    }
    if (const auto text = error->find("message"); text != error->end() && text->is_string()) {
      failure.message = text->get<std::string>();
    }
    if (const auto data = error->find("data"); data != error->end()) failure.data = *data;
    response.error = std::move(failure);
  } else {
    const auto result = value.find("result");
    response.result = result == value.end() ? Json() : *result;
  }
  return Message(std::move(response));
}

std::string debug_text(const Message& message) {
  return std::visit(base::Overloaded{
                        [](const Request& request) {
                          return fmt::format("Request {{ id: {}, method: {:?}, params: {} }}", id_text(request.id),
                                             request.method, compact(request.params));
                        },
                        [](const Response& response) {
                          if (response.error) {
                            return fmt::format("Response {{ id: {}, error: {} {:?} }}", id_text(response.id),
                                               response.error->code, response.error->message);
                          }
                          return fmt::format("Response {{ id: {}, result: {} }}", id_text(response.id),
                                             compact(response.result.value_or(Json())));
                        },
                        [](const Notification& notification) {
                          return fmt::format("Notification {{ method: {:?}, params: {} }}", notification.method,
                                             compact(notification.params));
                        },
                    },
                    message);
}

}  // namespace tarvex_server::server
