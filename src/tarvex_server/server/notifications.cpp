// The entry of every notification a batch hands over, and the arms of the workspace notifications.
#include <fmt/format.h>

#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

void Server::notification(Notification notification) {
  if (!verbose) {
    handle_notification(std::move(notification));
    return;
  }
  const std::string method = notification.method;
  const Clock::time_point start = Clock::now();
  handle_notification(std::move(notification));
  timing(fmt::format("{} handled in {}", method, milliseconds_since(start)));
}

void Server::configuration_changed(const Json& params) {
  const Json settings = params.is_object() && params.contains("settings") ? params["settings"] : Json();
  const bool empty = settings.is_null() || (settings.is_object() && settings.empty());
  if (empty && flags.configuration) {
    configuration_request = request_configuration();
    return;
  }
  apply_client_settings(settings);
}

}  // namespace tarvex_server::server
