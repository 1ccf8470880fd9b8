// Finds the sources below a directory: depth first, each directory's entries sorted by name.
// Symbolic links are followed unless the options say otherwise, and no name is special: hidden entries are walked like
// any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/function_ref.hpp"
#include "base/os/files.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/canonical.hpp"
#include "tarvex_core/patterns.hpp"

namespace tarvex_core {

struct WalkOptions {
  std::vector<std::string> excludes;
  bool gitignore = true;     // read the `.gitignore` of each directory, from the root down
  bool descend = true;       // enter subdirectories
  bool follow_links = true;  // take a link below the root as what it leads to; else pass it over
  // Look at each file for its size. Without it, the kinds that directory listings tell spare most looks at entries,
  // and files come without a size.
  bool sizes = true;
  // Give each file that is no link its canonical path, from that of its directory, which the walk works out anyway.
  bool identities = false;
};

struct WalkWarning {
  base::Path path;
  std::string message;
  // The directory at `path` could not be listed, whole or in part, so the files below it may be missed.
  bool unlisted = false;

  std::string to_string() const;
};

// A file's path is the root as it was given, joined with the names below it. Only a root that is
// itself a file, or any file of a walk that wants no sizes, comes without a size.
struct WalkedFile {
  base::Path path;
  std::optional<std::uint64_t> size;
  // When the options ask for it: what `base::os::identity` would give, the canonical path of the directory the file
  // stands in joined with its name. None for a file reached through a link to it, and for a root that is a file.
  std::optional<base::Path> canonical;
};

using OnFile = base::FunctionRef<void(WalkedFile)>;
using OnWarning = base::FunctionRef<void(const WalkWarning&)>;

// The physical directories that walks have entered. It is what ends a cycle of links.
class DirectoryTracker {
 public:
  // False when the directory was entered before, under whatever spelling.
  bool enter(const base::Path& directory);
  // The same, for a directory whose canonical path is known.
  bool enter(const base::Path& directory, base::Path canonical);
  // Whether a directory was met again under a spelling that sorts before the one it was walked under.
  bool respelled() const { return respelled_; }
  // Every directory entered, under the spelling it was entered by first; in no order.
  std::vector<base::Path> entered() const;

  // The roots of the walks, by canonical path: a link to a directory that holds one would walk that root again and
  // whatever lies beside it.
  void enter_root(base::Path canonical) { roots_.push_back(std::move(canonical)); }
  bool holds_a_root(const base::Path& canonical) const;

 private:
  std::unordered_map<base::Path, base::Path> spellings_;
  std::vector<base::Path> roots_;
  bool respelled_ = false;
};

// A walk in slices, for a server that has requests to answer meanwhile. It holds nothing open between them.
class ResumableWalk {
 public:
  // The root is tested against neither the exclude patterns nor an ignore file.
  ResumableWalk(base::Path root, WalkOptions options);
  // The part of that walk which lies below `directory`. Fails when that is not at or below the root.
  static base::Result<ResumableWalk> below(const base::Path& root, const base::Path& directory, WalkOptions options);

  // Does at most `budget` units of work, but at least one, and returns how many. The root, each entry
  // and the end of each directory are a unit each.
  std::size_t step(std::size_t budget, DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning);
  // All the steps that are left.
  void finish(DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning);
  bool done() const { return started_ && frames_.empty(); }
  // Whether a file was reported that the walk reached through a symbolic link to it. Only then can one walk report a
  // file twice, since it enters each directory once.
  bool reached_a_linked_file() const { return linked_file_; }
  // The directories whose listings named a write of several files or its lock (journal.hpp), with those names, for
  // a reader to finish or wait for before it reads the files the walk found there.
  struct WriteMet {
    base::Path directory;
    std::vector<std::string> names;
  };
  const std::vector<WriteMet>& writes_met() const { return writes_met_; }

 private:
  struct Entry {
    std::string name;
    std::optional<base::os::FileKind> kind;  // as the listing told it
    std::optional<std::uint64_t> size;       // of a file looked at while its directory was listed
  };

  struct Frame {
    base::Path directory;
    std::vector<Entry> pending;  // the next is the last
    std::size_t outer_ignores;   // how many of `ignores_` belong to the directories above
  };

  // What an entry is, after the link it may be.
  struct Sighting {
    base::os::FileKind kind;
    std::optional<std::uint64_t> size;
    bool through_link = false;
  };

  struct Sinks {
    DirectoryTracker& tracker;
    OnFile on_file;
    OnWarning on_warning;
  };

  void examine_root(const Sinks& sinks);
  void examine_entry(const Sinks& sinks);
  bool leads_back(const base::Path& link, const base::Path& directory, const DirectoryTracker& tracker);
  std::optional<Sighting> sight(const base::Path& path, const Entry& entry, OnWarning on_warning) const;
  bool open(const base::Path& directory, const base::Path& canonical, const Sinks& sinks);
  void close();
  void read_ignore_file(const base::Path& directory, OnWarning on_warning);

  base::Path root_;
  WalkOptions options_;
  std::vector<IgnoreFile> ignores_;
  std::vector<std::string> names_;  // from where ignore files count down to the entry at hand
  std::vector<Frame> frames_;
  CanonicalPaths canonical_;  // of the directories met, which are many names in few directories
  std::vector<WriteMet> writes_met_;
  bool started_ = false;
  bool linked_file_ = false;
};

// Why an entry's metadata cannot be read.
std::string broken_link_reason(const base::Path& entry);

// Reports what a walk of `root` would report below `directory`. The directories between the two stay
// out of the tracker, so a later walk of `root` with it finds all the rest.
base::Result<void> collect_files_below_tracked(const base::Path& root, const base::Path& directory, WalkOptions options,
                                               DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning);

}  // namespace tarvex_core
