#include "tarvex_server/server/message.hpp"

#include <fmt/format.h>

#include "base/overloaded.hpp"

namespace tarvex_server::server {

std::string debug_text(const Message& message) {
  return std::visit(base::Overloaded{
                        [](const Request& request) {
                          return fmt::format("Request {{ id: {}, method: {:?}, params: {} }}",
                                             protocol::id_text(request.id), request.method, compact(request.params));
                        },
                        [](const Response& response) {
                          if (!response.outcome) {
                            return fmt::format("Response {{ id: {}, error: {} {:?} }}", protocol::id_text(response.id),
                                               response.outcome.error().code, response.outcome.error().message);
                          }
                          return fmt::format("Response {{ id: {}, result: {} }}", protocol::id_text(response.id),
                                             compact(*response.outcome));
                        },
                        [](const protocol::UnreadableAnswer& answer) {
                          return fmt::format("UnreadableAnswer {{ reason: {:?} }}", answer.reason);
                        },
                        [](const Notification& notification) {
                          return fmt::format("Notification {{ method: {:?}, params: {} }}", notification.method,
                                             compact(notification.params));
                        },
                        [](const Rejected& rejected) {
                          return fmt::format("Rejected {{ id: {}, error: {} {:?} }}",
                                             rejected.id ? protocol::id_text(*rejected.id) : "null",
                                             rejected.error.code, rejected.error.message);
                        },
                    },
                    message);
}

}  // namespace tarvex_server::server
