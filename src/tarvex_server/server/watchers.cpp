// Asking the editor to report changes of the project's source files and of the filelist in force.
#include <fmt/format.h>

#include "base/utf8.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

void Server::register_watchers() {
  if (!flags.watch_registration) return;
  if (std::optional<std::string> old = std::exchange(watcher_registration, std::nullopt)) {
    const Json unregistration = Json{{"id", *old}, {"method", "workspace/didChangeWatchedFiles"}};
    send(Request{next_request_id(), "client/unregisterCapability",
                 Json{{"unregisterations", Json::array({unregistration})}}});
  }
  Json watchers = Json::array({Json{{"globPattern", "**/*.{v,vh,sv,svh}"}}});
  if (const std::optional<base::Path> filelist = workspace.filelist_path();
      filelist && base::is_valid_utf8(filelist->bytes())) {
    watchers.push_back(Json{{"globPattern", filelist->bytes()}});
  }
  std::string id = fmt::format("tarvex-watched-files-{}", watcher_registrations++);
  watcher_registration = id;
  const Json registration = Json{{"id", std::move(id)},
                                 {"method", "workspace/didChangeWatchedFiles"},
                                 {"registerOptions", {{"watchers", std::move(watchers)}}}};
  send(Request{next_request_id(), "client/registerCapability", Json{{"registrations", Json::array({registration})}}});
}

}  // namespace tarvex_server::server
