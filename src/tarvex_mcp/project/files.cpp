#include "tarvex_mcp/project/files.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/config.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_core/filelist.hpp"
#include "tarvex_core/turn.hpp"
#include "tarvex_core/walk.hpp"
#include "tarvex_mcp/project/paths.hpp"

namespace tarvex_mcp::project::files {
namespace {

namespace os = base::os;

constexpr Ticks TicksPerSecond = 10'000'000;
constexpr std::string_view Endprogram = "endprogram";

std::optional<base::Path> configured_filelist(std::span<const base::Path> roots) {
  tarvex_core::Discovery discovery;
  for (const base::Path& root : roots) {
    const base::Result<tarvex_core::SharedConfig> config = discovery.for_dir(root);
    if (config && (*config)->filelist) return (*config)->filelist;
  }
  return std::nullopt;
}

bool spells_endprogram(std::string_view text) {
  // Verilog text is full of `e`, which a search for the first letter would stop at again and again.
  const std::boyer_moore_horspool_searcher endprogram(Endprogram.begin(), Endprogram.end());
  return std::search(text.begin(), text.end(), endprogram) != text.end();
}

// Repeats keep their first place: overlapping roots, or a filelist naming a file twice. The paths are canonical,
// so equal paths are equal bytes.
void finish(FileSet& set) {
  for (std::vector<base::Path>* paths : {&set.files, &set.large}) {
    std::unordered_set<std::string> seen;
    seen.reserve(paths->size());
    std::erase_if(*paths, [&](const base::Path& path) { return !seen.insert(path.bytes()).second; });
  }
}

// The canonical paths of the files listed that are there. With a `recovery`, the writes in the folder of each
// listed file and above it are seen to on the way, the folder taken from the path just resolved.
std::vector<base::Path> canonical_files(const tarvex_core::Filelist& listed, tarvex_core::journal::Recovery* recovery) {
  std::vector<base::Path> files;
  files.reserve(listed.files.size());
  for (const base::Path& file : listed.files) {
    std::optional<base::Path> canonical = os::canonical(file);
    if (recovery) {
      const std::optional<base::Path> directory =
          canonical ? canonical->parent() : tarvex_core::lock_directory_of(file);
      if (directory) recovery->above(*directory);
    }
    if (canonical) files.push_back(std::move(*canonical));
  }
  return files;
}

FileSet from_filelist(const base::Path& filelist, tarvex_core::journal::Recovery* recovery) {
  base::Result<tarvex_core::Filelist> listed = tarvex_core::read_filelist(filelist);
  FileSet set{.from_filelist = true};
  if (listed) {
    const std::size_t met = recovery ? recovery->writes_met() : 0;
    set.files = canonical_files(*listed, recovery);
    // What the writes put in place or took away was not there for the reading, which is rare enough to read again.
    if (recovery && recovery->writes_met() != met) {
      listed = tarvex_core::read_filelist(filelist);
      set.files = listed ? canonical_files(*listed, nullptr) : std::vector<base::Path>();
    }
  }
  if (!listed) {
    set.filelist_problem =
        fmt::format("cannot read the filelist {}; tarvex-mcp indexes no file without it.", listed.error());
    return set;
  }
  if (set.files.empty()) {
    // Indexing nothing would answer as for a clean design of no modules.
    const std::string why = base::join_first(listed->warnings, MaxLeftOutNamed, "; ", "; and ");
    set.filelist_problem =
        why.empty()
            ? fmt::format("the filelist {} names no file; tarvex-mcp indexes no file without one.", filelist.display())
            : fmt::format(
                  "the filelist {} names no file that could be read: {}; tarvex-mcp indexes no file "
                  "without one.",
                  filelist.display(), why);
  }
  set.left_out = listed->warnings;
  return set;
}

void walk_root(std::span<const base::Path> roots, const base::Path& root, FileSet& set,
               tarvex_core::journal::Recovery* recovery) {
  tarvex_core::Discovery discovery;
  const base::Result<tarvex_core::SharedConfig> config = discovery.for_dir(root);
  tarvex_core::WalkOptions options;
  if (config && (*config)->exclude) options.excludes = *(*config)->exclude;

  std::vector<tarvex_core::WalkedFile> found;
  const base::Result<os::Metadata> metadata = os::link_metadata(root);
  if (metadata && metadata->kind == os::FileKind::Directory) {
    // The walk names each file by the directories it went through, and knows their canonical paths: only a file
    // reached through a link to it is resolved on its own.
    options.identities = true;
    const auto walk = [&] {
      tarvex_core::DirectoryTracker tracker;
      tarvex_core::ResumableWalk walker(root, options);
      walker.finish(
          tracker, [&](tarvex_core::WalkedFile file) { found.push_back(std::move(file)); },
          [](const tarvex_core::WalkWarning&) {});
      if (!recovery) return false;
      const std::size_t met = recovery->writes_met();
      for (const tarvex_core::ResumableWalk::WriteMet& write : walker.writes_met()) {
        if (const std::optional<base::Path> canonical = os::canonical(write.directory)) {
          recovery->listed(*canonical, write.names);
        }
      }
      return recovery->writes_met() != met;
    };
    // What the writes below put in place or took away was not there for the walk, which is rare enough to walk
    // again.
    if (walk()) {
      found.clear();
      walk();
    }
  } else if (metadata && metadata->kind == os::FileKind::File) {
    found.push_back({.path = root});
  }
  for (tarvex_core::WalkedFile& file : found) {
    std::optional<base::Path> canonical = file.canonical ? std::move(file.canonical) : os::canonical(file.path);
    // A link that leads out of the roots is not followed there.
    if (!canonical || !root_of(roots, *canonical)) continue;
    (file.size && *file.size > MaxFileSize ? set.large : set.files).push_back(std::move(*canonical));
  }
}

}  // namespace

Now Now::take() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  return {.wall = std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count() / 100,
          .instant = std::chrono::steady_clock::now()};
}

Ticks ticks_of(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count() / 100;
}

bool Stamp::clock_stepped_back(const Now& now) const {
  Ticks expected = 0;
  if (now.instant >= read_at) {
    if (__builtin_add_overflow(read_wall, ticks_of(now.instant - read_at), &expected)) return true;
  } else {
    if (__builtin_sub_overflow(read_wall, ticks_of(read_at - now.instant), &expected) || expected < 0) return true;
  }
  Ticks limit = 0;
  if (__builtin_add_overflow(now.wall, TicksPerSecond / 10, &limit)) return true;
  return expected > limit;
}

FileSet discover(std::span<const base::Path> roots, const std::optional<base::Path>& filelist,
                 tarvex_core::journal::Recovery* recovery) {
  const std::optional<base::Path> in_force = filelist ? filelist : configured_filelist(roots);
  FileSet set;
  if (in_force) {
    set = from_filelist(*in_force, recovery);
  } else {
    for (const base::Path& root : roots) walk_root(roots, root, set, recovery);
  }
  finish(set);
  return set;
}

namespace {

// The text and stamp of one file, all but what is taken of its bytes.
base::Result<Source> read_unhashed(const base::Path& path) {
  const os::Metadata metadata = TRY(os::metadata(path));
  // A FIFO named like a source would hang the server, and a device would never end.
  if (metadata.kind != os::FileKind::File) return base::fail(std::string("not a regular file"));
  const Now now = Now::take();
  return Source{.text = TRY(os::read_bytes(path)),
                .stamp = {.size = metadata.size,
                          .modified = metadata.modified_ns / 100,
                          .changed = metadata.changed_ns / 100,
                          .device = metadata.device,
                          .number = metadata.number,
                          .hash = 0,
                          .read_wall = now.wall,
                          .read_at = now.instant,
                          .stable_since = now.instant}};
}

// What `read_unhashed` read, with the hash of its text and what else the stamp takes of it.
base::Result<Source> finish_read(base::Result<Source> read, std::uint64_t hash) {
  if (!read) return read;
  if (!base::is_valid_utf8(read->text)) return base::fail(std::string("not UTF-8 text"));
  read->stamp.hash = hash;
  read->stamp.endprogram = spells_endprogram(read->text);
  return read;
}

}  // namespace

base::Result<Source> read_source(const base::Path& path) {
  base::Result<Source> read = read_unhashed(path);
  const std::uint64_t hash = read ? base::fnv1a(read->text) : 0;
  return finish_read(std::move(read), hash);
}

std::pair<base::Result<Source>, base::Result<Source>> read_sources(const base::Path& first, const base::Path& second) {
  base::Result<Source> one = read_unhashed(first);
  base::Result<Source> other = read_unhashed(second);
  const base::HashPair hashes = base::fnv1a_pair(one ? one->text : "", other ? other->text : "");
  return {finish_read(std::move(one), hashes.first), finish_read(std::move(other), hashes.second)};
}

Stamp written(std::string_view text) {
  const Now now = Now::take();
  return {.size = text.size(),
          .modified = std::nullopt,
          .hash = base::fnv1a(text),
          .read_wall = now.wall,
          .read_at = now.instant,
          .stable_since = now.instant,
          .endprogram = spells_endprogram(text)};
}

}  // namespace tarvex_mcp::project::files
