#include "tarvex_server/server/watch.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "tarvex_server/protocol/uri.hpp"

namespace tarvex_server::server::watch {

bool watched(const base::Path& path, const std::optional<base::Path>& filelist) {
  if (filelist && path == *filelist) return true;
  const std::optional<std::string_view> extension = path.extension();
  if (!extension || !base::is_valid_utf8(*extension)) return false;
  return *extension == "v" || *extension == "vh" || *extension == "sv" || *extension == "svh";
}

bool touches_scope(const std::vector<std::string>& uris, const std::optional<base::Path>& filelist) {
  return std::ranges::any_of(uris, [&](const std::string& uri) {
    const std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
    return path && watched(*path, filelist);
  });
}

std::optional<std::vector<base::Path>> scope_files(const std::vector<std::string>& uris,
                                                   const std::optional<base::Path>& filelist) {
  std::vector<base::Path> paths;
  for (const std::string& uri : uris) {
    if (std::optional<base::Path> path = protocol::uri::uri_to_path(uri); path && watched(*path, filelist)) {
      paths.push_back(std::move(*path));
    }
  }
  std::ranges::sort(paths);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  if (filelist && std::ranges::find(paths, *filelist) != paths.end()) return std::nullopt;
  return paths;
}

}  // namespace tarvex_server::server::watch
