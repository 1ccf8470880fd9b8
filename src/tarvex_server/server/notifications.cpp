// The entry of every notification a batch hands over, and the arms of the workspace notifications.
#include <fmt/format.h>

#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/server/watch.hpp"
#include "tarvex_server/state/watched.hpp"

namespace tarvex_server::server {

void Server::notification(Notification notification) {
  const Clock::time_point start = Clock::now();
  route_notification(*this, notification);
  if (verbose) sink.timing(fmt::format("{} handled in {}", notification.method, milliseconds_since(start)));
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

namespace tarvex_server::server {
namespace {

std::vector<std::string> uris_in(const Json& list, const char* key) {
  std::vector<std::string> uris;
  if (!list.is_array()) return uris;
  for (const Json& entry : list) {
    if (entry.is_object() && entry.contains(key) && entry[key].is_string())
      uris.push_back(entry[key].get<std::string>());
  }
  return uris;
}

bool is_project_file_name(const std::string& uri) {
  const std::string name = uri.substr(uri.rfind('/') == std::string::npos ? 0 : uri.rfind('/') + 1);
  return name == "tarvex.toml" || name == ".tarvex.toml";
}

std::vector<base::Path> paths_of(const std::vector<std::string>& uris) {
  std::vector<base::Path> paths;
  for (const std::string& uri : uris) {
    if (std::optional<base::Path> path = protocol::uri::uri_to_path(uri)) paths.push_back(std::move(*path));
  }
  return paths;
}

// A folder's path stands for the files below it.
bool names_a_project_folder(const state::Workspace& workspace, const base::Path& path,
                            const std::optional<base::Path>& filelist) {
  return !watch::watched(path, filelist) && state::watched::project_folder(workspace, path);
}

}  // namespace

void Server::watched_files_changed(const Json& params) {
  if (!params.is_object() || !params.contains("changes") || !params["changes"].is_array()) return;
  const std::vector<std::string> uris = uris_in(params["changes"], "uri");
  const std::vector<base::Path> paths = paths_of(uris);
  const std::optional<base::Path> filelist = workspace.filelist_path();
  if (std::ranges::any_of(
          uris, [](const std::string& uri) { return protocol::uri::uri_to_path(uri) && is_project_file_name(uri); })) {
    reindex();
    return;
  }
  // A folder moved, created or deleted is named alone, and its files may be many: the scan finds them again.
  if (std::ranges::any_of(paths,
                          [&](const base::Path& path) { return names_a_project_folder(workspace, path, filelist); })) {
    reindex();
    return;
  }
  if (!watch::touches_scope(uris, filelist)) {
    // No project file changed, but a directive may name a file that appeared or vanished.
    workspace.includes.refresh_naming_all(paths);
    return;
  }
  std::optional<std::vector<base::Path>> files = watch::scope_files(uris, filelist);
  if (!files) {
    reindex();
    return;
  }
  reindex_watched(std::move(*files), paths);
}

void Server::reindex_watched(std::vector<base::Path> changed, std::span<const base::Path> appeared_or_vanished) {
  const state::WorkspaceIndex& index = workspace.index();
  if (2 * changed.size() > index.paths().size()) {
    reindex();
    return;
  }
  // A header outside the scope is never indexed, yet the directives that name it find it, or lose it, now.
  workspace.includes.refresh_naming_all(appeared_or_vanished);
  std::vector<base::Path> spellings;
  for (const base::Path& path : changed) {
    if (index.file_id(path)) {
      spellings.push_back(path);
    } else if (std::optional<state::FileId> file = workspace.index_file_id(path); file && index.path_of(*file)) {
      spellings.push_back(*index.path_of(*file));
    } else if (auto open = workspace.open_document_for_path(path); open && !open->document->large) {
      spellings.push_back(open->document->path.value_or(path));
    } else if (state::watched::scope_could_take(workspace, path)) {
      reindex();  // a new file of the project
      return;
    }
  }
  std::ranges::sort(spellings);
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  if (spellings.empty()) {
    republish_all();
  } else if (spellings.size() == 1) {
    if (!reindex_one(spellings.front())) reindex();
  } else {
    reindex();
  }
}

void Server::folders_changed(const Json& params) {
  if (!params.is_object() || !params.contains("event") || !params["event"].is_object()) return;
  const Json& event = params["event"];
  const std::optional<base::Path> old_filelist = workspace.filelist_path();
  const std::vector<base::Path> added = paths_of(uris_in(event.value("added", Json::array()), "uri"));
  const std::vector<base::Path> removed = paths_of(uris_in(event.value("removed", Json::array()), "uri"));
  const std::vector<base::Path> before = workspace.roots;
  std::erase_if(workspace.roots,
                [&](const base::Path& root) { return std::ranges::find(removed, root) != removed.end(); });
  for (const base::Path& path : added) {
    if (std::ranges::find(workspace.roots, path) == workspace.roots.end()) workspace.roots.push_back(path);
  }
  if (workspace.roots != before) reindex();
  if (workspace.filelist_path() != old_filelist) register_watchers();
}

void Server::files_created(const Json& params) { file_operation_done(params, {"uri"}); }

void Server::files_renamed(const Json& params) { file_operation_done(params, {"oldUri", "newUri"}); }

void Server::files_deleted(const Json& params) { file_operation_done(params, {"uri"}); }

void Server::file_operation_done(const Json& params, std::initializer_list<const char*> keys) {
  if (!params.is_object() || !params.contains("files") || !params["files"].is_array()) return;
  std::vector<base::Path> paths;
  for (const Json& file : params["files"]) {
    if (!file.is_object()) continue;
    for (const char* key : keys) {
      if (file.contains(key) && file[key].is_string()) {
        if (auto path = protocol::uri::uri_to_path(file[key].get<std::string>())) paths.push_back(std::move(*path));
      }
    }
  }
  const std::optional<base::Path> filelist = workspace.filelist_path();
  if (std::ranges::any_of(paths, [&](const base::Path& path) {
        return watch::watched(path, filelist) || names_a_project_folder(workspace, path, filelist);
      })) {
    reindex();
  }
}

}  // namespace tarvex_server::server
