#include "tarvex_server/state/watched.hpp"

#include <algorithm>

#include "base/os/files.hpp"
#include "tarvex_core/filelist.hpp"
#include "tarvex_core/patterns.hpp"
#include "tarvex_server/state/discover.hpp"

namespace tarvex_server::state::watched {
namespace {

// Within the cap, also when the size cannot be learned.
bool within_cap(const Workspace& workspace, const base::Path& path, std::optional<std::uint64_t> size) {
  std::uint64_t uncounted = 0;
  return !discover::oversize({.size = size, .path = path}, workspace.settings.max_file_size, uncounted);
}

std::optional<bool> listed_in_filelist(const Workspace& workspace, const base::Path& path) {
  const std::optional<base::Path> filelist_path = workspace.filelist_path();
  if (!filelist_path) return std::nullopt;
  const auto filelist = tarvex_core::read_filelist(*filelist_path);
  if (!filelist) return std::nullopt;
  const std::optional<base::Path> identity = base::os::canonical(path);
  const std::optional<base::Path> remembered = canonical(path);
  const auto matches = [&](const base::Path& file) {
    if (file == path) return true;
    if (identity && base::os::canonical(file) == identity) return true;
    return remembered && canonical(file) == remembered;
  };
  // A listed file that is gone is still the filelist's: its deletion is news for the project.
  const bool listed = std::ranges::any_of(filelist->files, matches) || std::ranges::any_of(filelist->missing, matches);
  return listed && within_cap(workspace, path, std::nullopt);
}

// The ignore files from the scope directory down to the file's own directory, each applied to what lies below it.
// Only this one chain is read: a walk of the directory would cost as much for every event.
bool ignored_below(const base::Path& directory, const base::Path& path, bool is_directory = false) {
  const std::optional<base::Path> between = path.strip_prefix(directory);
  if (!between) return false;
  std::vector<std::string> names;
  for (const base::PathComponent& part : between->components()) names.emplace_back(part.text);
  std::vector<tarvex_core::IgnoreFile> ignores;
  base::Path reached = directory;
  for (std::size_t depth = 0; depth < names.size(); ++depth) {
    const base::Path ignore_file = reached.join(base::Path(".gitignore"));
    if (base::os::is_file(ignore_file)) {
      if (auto bytes = base::os::read_bytes(ignore_file)) ignores.push_back(tarvex_core::parse_ignore(*bytes, depth));
    }
    const bool last = depth + 1 == names.size();
    if (tarvex_core::is_ignored(ignores, std::span(names).first(depth + 1), !last || is_directory)) return true;
    reached = reached.join(base::Path(names[depth]));
  }
  return false;
}

// Whether the way from the scope directory down to the file passes a link that leads back to a directory above it
// or to the scope directory: a scan passes such a link over, so nothing below it is the project's.
bool through_a_link_up(const base::Path& directory, const base::Path& path, bool from_itself = false) {
  const std::optional<base::Path> top = base::os::canonical(directory);
  for (std::optional<base::Path> at = from_itself ? std::optional(path) : path.parent();
       at && *at != directory && at->starts_with(directory); at = at->parent()) {
    const auto own = base::os::link_metadata(*at);
    if (!own || own->kind != base::os::FileKind::Link) continue;
    const std::optional<base::Path> target = base::os::canonical(*at);
    const std::optional<base::Path> parent = at->parent();
    const std::optional<base::Path> holder = parent ? base::os::canonical(*parent) : std::nullopt;
    if (target && ((holder && holder->starts_with(*target)) || (top && top->starts_with(*target)))) return true;
  }
  return false;
}

bool excluded_below(const Workspace& workspace, const base::Path& directory, const base::Path& path) {
  tarvex_core::Discovery discovery;
  const std::vector<std::string> excludes = workspace.walk_excludes(discovery, directory);
  for (base::Path at = path; at != directory;) {
    if (tarvex_core::is_excluded(at, excludes)) return true;
    std::optional<base::Path> parent = at.parent();
    if (!parent) break;
    at = std::move(*parent);
  }
  return false;
}

bool taken_below(const Workspace& workspace, const base::Path& directory, const base::Path& path) {
  if (!tarvex_core::is_source(path)) return false;
  // No file is there under a path longer than the system takes. The walks below look at every directory on the way
  // down from the scope directory, each at its whole length: a closed document's folder high above a deep one
  // would cost the square of its length.
  if (!base::fits_system(path.bytes(), path.flavor())) return false;
  if (through_a_link_up(directory, path)) return false;
  if (excluded_below(workspace, directory, path)) return false;
  if (ignored_below(directory, path)) return false;
  const auto metadata = base::os::metadata(path);
  if (!metadata || metadata->kind != base::os::FileKind::File) return false;
  return within_cap(workspace, path, metadata->size);
}

// A source right inside a scope directory that is read alone, as its listing finds it.
bool taken_alone(const Workspace& workspace, const base::Path& path) {
  if (!tarvex_core::is_source(path) || !base::os::is_file(path)) return false;
  return within_cap(workspace, path, std::nullopt);
}

// The directories a scan walks, or those whose files the editor opened when it walks none.
std::vector<base::Path> scope_directories(const Workspace& workspace) {
  return workspace.settings.scope_is_workspace && !workspace.roots.empty() ? workspace.roots : workspace.scope_dirs();
}

bool indexes_files_below(const Workspace& workspace, const base::Path& folder) {
  const WorkspaceIndex& index = workspace.index();
  const std::optional<base::Path> spelled = canonical(folder);
  return std::ranges::any_of(index.live_files(), [&](FileId file) {
    const base::Path* path = index.path_of(file);
    return path && *path != folder && (path->starts_with(folder) || (spelled && path->starts_with(*spelled)));
  });
}

}  // namespace

std::optional<base::Path> canonical(const base::Path& path) {
  if (auto found = base::os::canonical(path)) return found;
  const std::optional<base::Path> parent = path.parent();
  const std::optional<std::string_view> name = path.file_name();
  if (!parent || !name) return std::nullopt;
  const std::optional<base::Path> directory = base::os::canonical(parent->empty() ? base::Path(".") : *parent);
  if (!directory) return std::nullopt;
  return directory->join(base::Path(*name));
}

bool scope_could_take(const Workspace& workspace, const base::Path& path) {
  if (const std::optional<bool> listed = listed_in_filelist(workspace, path)) return *listed;
  const std::optional<base::Path> parent = path.parent();
  if (!parent) return true;
  return std::ranges::any_of(scope_directories(workspace), [&](const base::Path& directory) {
    // Whether a folder is read alone asks the disk for its configuration, so only folders that hold the path ask.
    if (!path.starts_with(directory)) return false;
    if (workspace.reads_alone(directory)) return *parent == directory && taken_alone(workspace, path);
    return taken_below(workspace, directory, path);
  });
}

bool project_folder(const Workspace& workspace, const base::Path& path) {
  if (indexes_files_below(workspace, path)) return true;
  if (!base::os::is_directory(path)) return false;
  // A folder just made holds nothing yet; its files are news of their own.
  const auto listing = base::os::list_directory(path);
  return listing && !listing->names.empty() && scope_could_walk(workspace, path);
}

bool scope_could_walk(const Workspace& workspace, const base::Path& directory) {
  return std::ranges::any_of(scope_directories(workspace), [&](const base::Path& scope) {
    if (directory == scope) return true;
    return directory.starts_with(scope) && !workspace.reads_alone(scope) &&
           base::fits_system(directory.bytes(), directory.flavor()) && !through_a_link_up(scope, directory, true) &&
           !excluded_below(workspace, scope, directory) && !ignored_below(scope, directory, true);
  });
}

}  // namespace tarvex_server::state::watched
