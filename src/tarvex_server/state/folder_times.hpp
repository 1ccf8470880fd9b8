// Following the disk without the editor's file events: the folders of the index and the modification time each had
// when the index was made from it. An entry added, removed or renamed in a folder moves its time (a change of a
// file's content does not), so one look at each folder's time tells which folders to list again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"

namespace tarvex_server::state {

class Workspace;

// What moved on disk in the folders of the index.
struct FolderChanges {
  std::vector<base::Path> vanished;  // indexed files that are there no longer
  std::vector<base::Path> to_walk;   // folders holding a source the index lacks, and folders new in one
};

class FolderTimes {
 public:
  enum class Renewal : std::uint8_t {
    Whole,  // a whole scan: the folders are those of the index it made
    Added,  // a widening: the folders it added join the others
  };

  // The directories a scan's walks entered, after a scan that began at `began` (nanoseconds since the epoch, as file
  // times are). A scan that walks nothing (a filelist, or the open files' own folders alone) leaves nothing to follow.
  void renew(const std::vector<base::Path>& walked, std::int64_t began, Renewal renewal);
  // Looks at each folder's time, lists the folders whose time moved, and takes them as seen now.
  FolderChanges changes(const Workspace& workspace);

 private:
  // None for a time too near the moment it was read: a change within the same tick of the file system's clock
  // would not move it, so such a folder is listed again at the next look.
  std::map<base::Path, std::optional<std::int64_t>> times_;
};

// Now, in nanoseconds since the epoch.
std::int64_t wall_clock_ns();

// Whether a place an answer would name is a file that is gone: no document holds it and the disk has no file there.
bool file_is_gone(const Workspace& workspace, const base::Path& path);
bool is_gone(const Workspace& workspace, std::string_view uri);

// `is_gone` over the places of one answer, which may name a file many times: each file is looked at once.
class GoneFiles {
 public:
  explicit GoneFiles(const Workspace& workspace) : workspace_(workspace) {}
  bool operator()(std::string_view uri);

 private:
  const Workspace& workspace_;
  std::map<std::string, bool, std::less<>> seen_;
};

}  // namespace tarvex_server::state
