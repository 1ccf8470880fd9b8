// Following the disk without the editor's file events: the folders of the index and the modification time each had
// when the index was made from it, and the marks of the indexed files right inside them. An entry added, removed or
// renamed in a folder moves its time, as a file replaced by a new one renamed over it does; a file written in place
// moves none. So one look at each folder's time tells which folders to list again, and the marks of their files
// which of those to read again.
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
  std::vector<base::Path> changed;   // indexed files another file was put in place of, or that were written since
  std::vector<base::Path> to_walk;   // folders holding a source the index lacks, and folders new in one
};

class FolderTimes {
 public:
  enum class Renewal : std::uint8_t {
    Whole,  // a whole scan: the folders are those of the index it made
    Added,  // a widening: the folders it added join the others
  };

  // The directories a scan's walks entered, after a scan that began at `began` (nanoseconds since the epoch, as file
  // times are), and the marks of the indexed files in them. A scan that walks nothing (a filelist, or the open files'
  // own folders alone) leaves nothing to follow. The folders' times keep the paths of `walked`.
  void renew(const Workspace& workspace, std::vector<base::Path> walked, std::int64_t began, Renewal renewal);

  // A look at every folder's time is taken in steps, so that the messages that arrive meanwhile are served first.
  // Begins one, from the first folder again when one was under way: a folder it passed may have changed since.
  void begin_look();
  // Looks at the times of `budget` more folders; true once it has looked at every one.
  bool look(std::size_t budget);
  // After a look: lists the folders whose time moved, looks at the marks of their indexed files, and takes both as
  // seen now.
  FolderChanges changes(const Workspace& workspace);

  // What tells one file from another put in its place, or from itself before a write.
  struct Marks {
    std::uint64_t size;
    std::int64_t modified_ns;
    std::int64_t changed_ns;  // which no program can set back, as it can the modification time
    std::uint64_t device;
    std::uint64_t number;

    bool operator==(const Marks&) const = default;
  };

 private:
  // None for a time too near the moment it was read: a change within the same tick of the file system's clock
  // would not move it, so such a folder is listed again at the next look.
  std::map<base::Path, std::optional<std::int64_t>> times_;
  // Of the indexed files right inside those folders, taken before they were read; none, as for a folder, for marks
  // too near that moment, so that such a file is read again when its folder is listed.
  std::map<base::Path, std::optional<Marks>> marks_;
  std::optional<base::Path> looked_to_;  // the last folder the look under way has looked at
  std::vector<base::Path> moved_;        // the folders whose time the looks found moved, to list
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
