// The files that make up the scope, and how aliases of one file are reduced to one spelling.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex_core/walk.hpp"

namespace tarvex_server::state {

namespace discover {

struct Found {
  std::optional<std::uint64_t> size;  // when discovery learned it
  base::Path path;                    // as discovery spelled it
  std::optional<base::Path> canonical;

  static Found of(base::Path path) { return {.path = std::move(path)}; }
};

// By path; of equal paths the first stays.
void sort_found(std::vector<Found>& found);

struct Deduplicated {
  std::vector<Found> files;                     // in the given order
  std::map<base::Path, base::Path> identities;  // canonical path to the spelling that stays
};

// Of the entries that lead to one file, the least path stays; one whose canonical path is unknown stays too.
Deduplicated dedup_by_identity(std::vector<Found> found);

// The sources directly inside the directories: no exclude patterns, no ignore files, no warnings.
Deduplicated sibling_files(const std::vector<base::Path>& directories);

// The size of a file larger than the cap, none when it is not; 0 means no cap. A size that cannot be learned is no
// excess.
std::optional<std::uint64_t> oversize(const Found& found, std::uint64_t cap, std::uint64_t& metadata_queries);

}  // namespace discover

// A walk over a list of directories in budgeted slices; each physical directory is walked once.
class Walking {
 public:
  struct Directory {
    base::Path path;
    std::vector<std::string> excludes;
    bool descend = true;  // into its subdirectories

    bool operator==(const Directory&) const = default;
  };

  struct Outcome {
    discover::Deduplicated found;  // sorted, without aliases
    std::vector<std::string> problems;
    tarvex_core::DirectoryTracker tracker;
    std::uint64_t max_size = 0;
    // The directories whose listing held a journal or a writer's lock file, with those names.
    std::vector<tarvex_core::ResumableWalk::WriteMet> writes_met;
  };

  Walking(std::vector<Directory> pending, tarvex_core::DirectoryTracker tracker, std::uint64_t max_size);
  // The whole walk in one go, with the number of directories it began.
  static std::pair<Outcome, std::size_t> whole(std::vector<Directory> pending, std::uint64_t max_size);

  // At most `budget` units of work and at least one; true when the walk is over.
  bool step(std::size_t budget);
  Outcome finish() &&;
  std::size_t directories_begun() const { return begun_; }

 private:
  std::vector<discover::Found> found_;
  std::vector<std::string> problems_;
  std::vector<tarvex_core::ResumableWalk::WriteMet> writes_met_;
  std::optional<tarvex_core::ResumableWalk> current_;
  tarvex_core::DirectoryTracker tracker_;
  std::vector<Directory> pending_;  // the next is the first
  std::size_t next_ = 0;
  std::size_t begun_ = 0;
  std::uint64_t max_size_ = 0;
};

}  // namespace tarvex_server::state
