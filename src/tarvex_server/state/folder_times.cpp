#include "tarvex_server/state/folder_times.hpp"

#include <algorithm>
#include <chrono>

#include "base/os/files.hpp"
#include "tarvex_core/patterns.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/state/watched.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {
namespace {

// Coarser than the clock of any file system the server meets (FAT keeps two seconds).
constexpr std::int64_t Tick = 2'000'000'000;

// The folder's time, when it is far enough before `seen` to tell every later change.
std::optional<std::int64_t> trusted(std::int64_t modified, std::int64_t seen) {
  if (modified >= seen - Tick) return std::nullopt;
  return modified;
}

// The same of a file's marks: a write within the tick of the one before would move neither time.
std::optional<FolderTimes::Marks> trusted(const FolderTimes::Marks& marks, std::int64_t seen) {
  if (!trusted(marks.modified_ns, seen) || !trusted(marks.changed_ns, seen)) return std::nullopt;
  return marks;
}

FolderTimes::Marks marks_of(const base::os::Metadata& metadata) {
  return {.size = metadata.size,
          .modified_ns = metadata.modified_ns,
          .changed_ns = metadata.changed_ns,
          .device = metadata.device,
          .number = metadata.number};
}

// The indexed files right inside each folder that `in` holds, found in one pass over the index.
void gather_indexed(const Workspace& workspace, std::map<base::Path, std::vector<base::Path>>& in) {
  const WorkspaceIndex& index = workspace.index();
  for (const FileId file : index.live_files()) {
    const base::Path* path = index.path_of(file);
    const std::optional<base::Path> parent = path ? path->parent() : std::nullopt;
    if (!parent) continue;
    if (const auto found = in.find(*parent); found != in.end()) found->second.push_back(*path);
  }
}

struct FilesIn {
  std::vector<base::Path> files;
  bool walked = false;  // by the scan whose folders are renewed
};

// Every indexed file, by the folder right above it.
std::map<base::Path, FilesIn> indexed_by_folder(const Workspace& workspace) {
  std::map<base::Path, FilesIn> by_folder;
  const WorkspaceIndex& index = workspace.index();
  for (const FileId file : index.live_files()) {
    const base::Path* path = index.path_of(file);
    const std::optional<base::Path> parent = path ? path->parent() : std::nullopt;
    if (parent) by_folder[*parent].files.push_back(*path);
  }
  return by_folder;
}

}  // namespace

std::int64_t wall_clock_ns() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
}

void FolderTimes::renew(const Workspace& workspace, std::vector<base::Path> walked, std::int64_t began,
                        Renewal renewal) {
  if (renewal == Renewal::Whole) {
    times_.clear();
    marks_.clear();
    moved_.clear();
    looked_to_.reset();
  }
  // Keyed by the folders that hold indexed files, few beside those the walks entered: nothing is made and freed for
  // each folder, whose time keeps the walk's own path. A hundred thousand pieces freed here would have the allocator
  // sort them out at the next message's first allocations, on the way to its answer.
  std::map<base::Path, FilesIn> indexed = indexed_by_folder(workspace);
  for (base::Path& folder : walked) {
    const auto holding = indexed.find(folder);
    if (!times_.contains(folder)) {
      const auto metadata = base::os::metadata(folder);
      if (!metadata || metadata->kind != base::os::FileKind::Directory) continue;
      times_.emplace(std::move(folder), trusted(metadata->modified_ns, began));
    }
    if (holding != indexed.end()) holding->second.walked = true;
  }
  for (const auto& [folder, in] : indexed) {
    if (!in.walked) continue;
    for (const base::Path& file : in.files) {
      if (marks_.contains(file)) continue;
      // A whole scan read every file after it began; a widening may meet one indexed before it, at another time,
      // which is read again when its folder is listed.
      std::optional<Marks> marks;
      if (renewal == Renewal::Whole) {
        if (const auto metadata = base::os::metadata(file)) marks = trusted(marks_of(*metadata), began);
      }
      marks_.emplace(file, marks);
    }
  }
}

void FolderTimes::begin_look() { looked_to_.reset(); }

bool FolderTimes::look(std::size_t budget) {
  auto at = looked_to_ ? times_.upper_bound(*looked_to_) : times_.begin();
  for (; at != times_.end() && budget != 0; ++at, --budget) {
    auto& [folder, time] = *at;
    const auto metadata = base::os::metadata(folder);
    if (metadata && time && metadata->modified_ns == *time) continue;
    moved_.push_back(folder);
    // Taken before the listing, so that what changes while it is read moves the time again.
    time = metadata ? trusted(metadata->modified_ns, wall_clock_ns()) : std::nullopt;
  }
  if (at == times_.end()) {
    looked_to_.reset();
    return true;
  }
  looked_to_ = std::prev(at)->first;
  return false;
}

FolderChanges FolderTimes::changes(const Workspace& workspace) {
  FolderChanges changes;
  std::vector<base::Path> moved = std::exchange(moved_, {});
  if (moved.empty()) return changes;
  // A look begun again meets a folder that is always listed a second time.
  std::ranges::sort(moved);
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());

  std::map<base::Path, std::vector<base::Path>> indexed_in;
  for (const base::Path& folder : moved) indexed_in.try_emplace(folder);
  gather_indexed(workspace, indexed_in);
  // Taken before the marks, so that a write after them, before the file is read again, leaves them untrusted.
  const std::int64_t seen = wall_clock_ns();
  // The server's own index cache holds no sources: made after the scan, it is no new folder of the project's.
  const std::optional<base::Path> cache = workspace.cache_directory();
  for (const base::Path& folder : moved) {
    for (const base::Path& file : indexed_in.at(folder)) {
      // A document open on the file holds its text; closing it gives the index the file's. The disk first, as for
      // a file gone: finding the document may resolve the file's links, which only a file whose marks move needs.
      const auto open = [&] { return workspace.open_document_for_path(file).has_value(); };
      const auto metadata = base::os::metadata(file);
      if (!metadata || metadata->kind != base::os::FileKind::File) {
        if (open()) continue;
        changes.vanished.push_back(file);
        marks_.erase(file);
        continue;
      }
      const Marks now = marks_of(*metadata);
      const std::optional<Marks> next = trusted(now, seen);
      const auto known = marks_.find(file);
      // Unchanged, its marks trusted already: nothing is taken, whether a document is open on it or not.
      if (next && known != marks_.end() && known->second == next) continue;
      if (open()) continue;
      if (known == marks_.end() || known->second != now) changes.changed.push_back(file);
      marks_.insert_or_assign(file, next);
    }
    const auto listing = base::os::list_directory(folder);
    if (!listing) {
      times_.erase(folder);  // gone: its files are among the vanished, and its parent's time moved
      continue;
    }
    for (std::size_t at = 0; at < listing->names.size(); ++at) {
      const base::Path entry = folder.join(base::Path(listing->names[at]));
      const std::optional<base::os::FileKind> kind = at < listing->kinds.size() ? listing->kinds[at] : std::nullopt;
      if (tarvex_core::is_source(entry) && kind != base::os::FileKind::Directory) {
        if (!workspace.index_file_id(entry) && watched::scope_could_take(workspace, entry)) {
          changes.to_walk.push_back(folder);
          break;
        }
      } else if (kind != base::os::FileKind::File && !times_.contains(entry) &&
                 (!cache || !cache->starts_with(entry)) && base::os::is_directory(entry) &&
                 watched::scope_could_walk(workspace, entry)) {
        changes.to_walk.push_back(entry);  // a folder new here is walked alone
      }
    }
  }
  // A folder walked is walked whole, with what lies below it.
  std::ranges::sort(changes.to_walk);
  std::vector<base::Path> outermost;
  for (base::Path& folder : changes.to_walk) {
    if (outermost.empty() || !folder.starts_with(outermost.back())) outermost.push_back(std::move(folder));
  }
  changes.to_walk = std::move(outermost);
  return changes;
}

bool file_is_gone(const Workspace& workspace, const base::Path& path) {
  // The disk first: a file that is there costs one look, where finding its document may resolve its links.
  return !base::os::metadata(path) && !workspace.open_document_for_path(path);
}

bool is_gone(const Workspace& workspace, std::string_view uri) {
  const std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
  return path && file_is_gone(workspace, *path);
}

bool GoneFiles::operator()(std::string_view uri) {
  if (const auto found = seen_.find(uri); found != seen_.end()) return found->second;
  const bool gone = is_gone(workspace_, uri);
  seen_.emplace(uri, gone);
  return gone;
}

}  // namespace tarvex_server::state
