// Which files the project indexes, and reading one of them with what the project remembers of the read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/journal.hpp"

namespace tarvex_mcp::project::files {

// Files above this size are left out of walks.
inline constexpr std::uint64_t MaxFileSize = 1 << 20;

// Wall-clock times are counts of 100-nanosecond ticks since the epoch.
using Ticks = std::int64_t;
using Instant = std::chrono::steady_clock::time_point;

struct Now {
  Ticks wall;
  Instant instant;

  static Now take();
};

// A monotonic duration in ticks, truncated.
Ticks ticks_of(std::chrono::steady_clock::duration duration);

// What the project knows of one indexed file from its last read.
struct Stamp {
  std::uint64_t size = 0;         // from the metadata taken just before the read
  std::optional<Ticks> modified;  // from the same metadata
  // From the same metadata: the status change time, which a file given back its size and modification time
  // (`cp -p`, `touch -r`, an edit of the same length within one tick) still moves, and which file it is.
  Ticks changed = 0;
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uint64_t hash = 0;   // FNV-1a 64 of the bytes read
  Ticks read_wall = 0;      // after the metadata, before the bytes
  Instant read_at;          // right after `read_wall`
  Instant stable_since;     // since when size, time and content have been the same
  bool endprogram = false;  // the text holds "endprogram" anywhere

  // Whether the wall clock now reads more than 0.1 s less than the read time plus the monotonic time since.
  bool clock_stepped_back(const Now& now) const;
};

struct FileSet {
  std::vector<base::Path> files;  // canonical, in discovery order, no repeats
  std::vector<base::Path> large;  // found by a walk and over `MaxFileSize`
  bool from_filelist = false;     // no size limit applies to what a filelist names
  // Why the filelist in force could not be read; then no file is indexed, since a walk of the roots in its place
  // would answer for files the filelist never named.
  // Also when it names no file that could be taken, and why each of its entries was left out.
  std::optional<std::string> filelist_problem;
  // The entries of the filelist in force that were left out while others were taken, in the words of its warnings.
  std::vector<std::string> left_out;
};

// At most this many of the entries left out are named in a message; the log names them all.
inline constexpr std::size_t MaxLeftOutNamed = 10;

// The files named by the filelist in force, or else those found below the roots. With a `recovery`, the writes of
// other programs that the walk meets below a root, or that stand in the folder of a listed file or above it, are
// finished, undone or waited for before the files are taken, as the lock files their ends left are let go.
FileSet discover(std::span<const base::Path> roots, const std::optional<base::Path>& filelist,
                 tarvex_core::journal::Recovery* recovery = nullptr);

struct Source {
  std::string text;
  Stamp stamp;
};

// The text and stamp of one file. A text that is not UTF-8 fails with "not UTF-8 text".
base::Result<Source> read_source(const base::Path& path);
// `read_source` of two files, their hashes taken side by side: each is a chain of multiplications that waits on the
// one before, so two take hardly longer than one.
std::pair<base::Result<Source>, base::Result<Source>> read_sources(const base::Path& first, const base::Path& second);

// The stamp of a text this process has just written. No metadata is taken, so that the next refresh reads the
// file again and trusts it only when the content is this text.
Stamp written(std::string_view text);

}  // namespace tarvex_mcp::project::files
