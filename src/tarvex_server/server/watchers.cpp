// Asking the editor to report changes of the project's source files and of the filelist in force.
#include <fmt/format.h>

#include "base/utf8.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

void Server::register_watchers() {
  if (!flags.watch_registration) return;
  if (std::optional<std::string> old = std::exchange(watcher_registration, std::nullopt)) {
    const protocol::Registration unregistration{.id = *old,
                                                .method = std::string(protocol::method::DidChangeWatchedFiles)};
    sink.request(protocol::method::UnregisterCapability,
                 protocol::encode(protocol::UnregistrationParams{.unregisterations = {unregistration}}));
  }
  std::vector<protocol::FileSystemWatcher> watchers = {{.glob_pattern = "**/*.{v,vh,sv,svh}"}};
  if (const std::optional<base::Path> filelist = workspace.filelist_path();
      filelist && base::is_valid_utf8(filelist->bytes())) {
    watchers.push_back({.glob_pattern = std::string(filelist->bytes())});
  }
  std::string id = fmt::format("tarvex-watched-files-{}", watcher_registrations++);
  watcher_registration = id;
  const protocol::Registration registration{.id = std::move(id),
                                            .method = std::string(protocol::method::DidChangeWatchedFiles),
                                            .register_options = {{.watchers = std::move(watchers)}}};
  sink.request(protocol::method::RegisterCapability,
               protocol::encode(protocol::RegistrationParams{.registrations = {registration}}));
}

}  // namespace tarvex_server::server
