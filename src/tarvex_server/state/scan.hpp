// A scan brings the index up to date with the project's files, in steps short enough that the server answers
// messages between them: one slice of a directory walk, or one file.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex_server/state/discover.hpp"
#include "tarvex_server/state/includes.hpp"
#include "tarvex_server/state/scan_trace.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {

struct IndexEvent {
  enum class Kind : std::uint8_t {
    Indexing,  // about to analyse the file
    Cached,    // its digest came from the index cache
    Analyzed,  // its digest came from its open buffer
    Skipped,   // larger than the size cap; `position` is its size and `count` the cap
  };

  Kind kind = Kind::Indexing;
  std::uint64_t position = 0;  // in the work list
  std::uint64_t count = 0;     // the length of the work list
  base::Path path;
};

using Watcher = base::FunctionRef<void(const IndexEvent&)>;

// What open buffers already gave: their digests and words, under the scan's spelling of their files.
struct Analyzed {
  std::map<base::Path, FileFacts> facts;
  std::map<base::Path, std::vector<std::string>> words;
};

// What discovery hands over.
struct Sources {
  std::vector<base::Path> files;
  std::vector<base::Path> include_dirs;
  std::vector<std::string> problems;
  std::map<base::Path, std::string> texts;  // of open buffers, used instead of the disk
  Analyzed analyzed;
  std::map<base::Path, base::Path> identities;  // canonical path to the spelling the scan lists
  std::map<base::Path, std::uint64_t> sizes;    // of the files whose size discovery learned
};

// What an early start on the open files' neighbourhood leaves to find: the rest of the roots.
struct PendingDiscovery {
  std::vector<base::Path> roots;
  std::optional<Walking> walk;  // until the late discovery starts
  tarvex_core::DirectoryTracker tracker;
  std::set<base::Path> listed;                  // what the early start listed already
  std::map<base::Path, base::Path> identities;  // canonical path to the least listed spelling
};

// A file of the work list read and digested on the pool before its step: what its step would find, made from the
// text read then. The step takes it only when the file's step would read the disk; it checks the cache itself.
struct ReadAhead {
  // None when the cache held a record of this very text as the file was handed over: the step takes that record
  // and has no use for the text, which is freed where it was read.
  std::optional<std::string> text;
  std::uint64_t size = 0;  // of the text
  std::uint64_t hash = 0;  // of the text
  std::vector<includes::Include> includes;
  // The digest, made unless the cache held a record of this content when the file was handed over.
  std::optional<FileFacts> facts;
  std::vector<std::string> words;  // a copy of the digest's, for the completion store
  // The cache's record of it, made when the cache is on.
  std::optional<tarvex_project::index_cache::Encoded> record;
  std::uint64_t encode_ns = 0;
  double read_ms = 0, parse_ms = 0;  // while tracing
};

using FilesInHand = std::map<base::Path, base::Pool::Task<std::optional<ReadAhead>>>;

// The files that a walk begun while the start waits has found, handed to the pool to be read and digested once the
// cache's file read ahead is in too, so that the first scan's steps find them in hand. The two jobs report here from
// the pool, whichever ends last hands the files over, and a scan that takes the walk takes them along; nothing is
// handed over once they are taken or forgotten. Files the cache holds no record of are analysed, so of those only
// `window` are handed over, as a scan keeps in hand; of the others a few windows.
class FilesAhead {
 public:
  FilesAhead(base::Pool& pool, std::size_t window) : pool_(pool), window_(window) {}

  // The walk's files, in its order.
  void walked(const std::vector<discover::Found>& files);
  // The content hash of each path the cache's file holds a record of.
  void cached(std::map<base::Path, std::uint64_t> hashes);
  // What was handed over; none when nothing was yet.
  FilesInHand take();
  void forget() { take(); }

 private:
  void hand_over(std::unique_lock<std::mutex>& lock);

  base::Pool& pool_;
  const std::size_t window_;
  std::mutex mutex_;
  std::optional<std::vector<base::Path>> files_;
  std::optional<std::map<base::Path, std::uint64_t>> hashes_;
  bool closed_ = false;
  FilesInHand handed_;
};

struct Scan {
  std::vector<base::Path> work_list;  // open files first, then those near them, then the rest
  std::map<base::Path, std::string> texts;
  std::map<base::Path, std::vector<includes::Include>> includes;  // of the files indexed that have directives
  std::vector<base::Path> unreadable;
  std::vector<base::Path> scope;  // sorted
  std::vector<base::Path> dropped;
  Analyzed analyzed;
  std::map<base::Path, base::Path> identities;
  std::map<base::Path, std::optional<base::Path>> canonical_paths;  // of work-list entries, taken once per scan
  std::map<base::Path, std::uint64_t> sizes;  // of work-list entries, as discovery learned them; not all are known
  std::vector<base::Path> include_dirs;
  std::vector<std::string> problems;
  std::optional<PendingDiscovery> pending;
  std::optional<Walking> walking;  // until the file set is settled
  // Where the walk met another program's write, for the server to finish or wait for before the files are read.
  std::vector<tarvex_core::ResumableWalk::WriteMet> writes_met;
  std::vector<FileFacts> facts;  // in the order of indexing
  std::vector<std::uint32_t> facts_at;
  std::map<base::Path, std::vector<std::string>> words;
  // The cached records of indexed files whose digests are not decoded yet, by path: their entries in `facts` hold
  // only the path, and they have no `words`, until `decode_held` fills both in. A start that takes the index image
  // never decodes them.
  std::map<base::Path, tarvex_project::index_cache::Record> undecoded;
  // The checksum of the cached record that each indexed file's facts are, for the index image.
  std::map<base::Path, std::uint64_t> record_checksums;
  // The next files of the work list, read and digested ahead on the workspace's pool; none for an unreadable file.
  std::map<base::Path, base::Pool::Task<std::optional<ReadAhead>>> ahead;
  // Where the look for files to read ahead ended in the work list, and the entries before it, from `position` on,
  // that it counted as read from disk; a reordering of the rest of the list forgets both.
  std::uint32_t ahead_end = 0;
  std::deque<std::uint32_t> ahead_at;
  // `Workspace::index_edits` when the first file was indexed.
  std::optional<std::uint64_t> index_edits;
  std::uint32_t near = 0;  // how many of the first entries are open or near open files
  std::uint32_t position = 0;
  std::uint64_t skipped = 0;
  std::uint64_t cached = 0;
  std::uint32_t number = 0;  // of scans begun
  bool widen = false;
  // When the scan began, in nanoseconds since the epoch, and every directory its walks entered: what the folders'
  // times are taken against when it ends.
  std::int64_t began = 0;
  std::vector<base::Path> walked_dirs;
  bool published = false;  // some of what it indexed is the workspace's already
  ScanTrace trace;

  // The open files' neighbourhood is not indexed yet.
  bool near_part_pending() const { return walking.has_value() || position < near; }
};

// The walk budget: units of a directory walk in one step.
inline constexpr std::size_t DefaultWalkBudget = 512;

// Starts a whole scan; its first slice of walking is done already.
Scan begin_scan(Workspace& workspace, Watcher watcher, bool tracing = false);
// True while work is left. Never fails: what cannot be read only shrinks what is indexed.
bool scan_step(Workspace& workspace, Scan& scan, Watcher watcher);
// What the scan indexed so far becomes the workspace's, so that answers use it before the scan ends: the index, the
// completion candidates, the include graph and the open documents take the files indexed since the last time.
void publish_partial(Workspace& workspace, Scan& scan);
// Notes which record of the cache the facts that the scan holds for the file are (none: the cache holds them not),
// for the index image.
void note_checksum(const Workspace& workspace, Scan& scan, const base::Path& path,
                   std::optional<std::uint64_t> checksum);
// Fills in the digests and words of the files whose cached records the scan has not decoded. A record that does
// not decode after all costs its file's analysis, as a cache miss does.
void decode_held(Workspace& workspace, Scan& scan);
// The files indexed and not yet published.
inline std::size_t unpublished(const Scan& scan) { return scan.facts.size(); }
// Makes the scan's results the workspace's; returns the scope problems in the order met. What the scan still holds
// is the caller's to free, which the server does once the end of its progress is sent.
std::vector<std::string> finish_scan(Workspace& workspace, Scan&& scan);

// Advances the discovery that an early start left pending by one slice; false when there is none.
bool discover_the_rest(Workspace& workspace, Scan& scan, Watcher watcher, std::size_t budget);
// The deepest root that holds the path; of two as deep, the later.
std::optional<base::Path> deepest_root(const std::vector<base::Path>& roots, const base::Path& path);
// Neighbourhoods larger than this are not worth a separate first pass.
inline constexpr std::size_t EarlyStartLimit = 512;

// Folds the buffers of documents opened while the scan runs into it, and puts the files around them next.
void open_next(Workspace& workspace, Scan& scan, Watcher watcher);
// A scan of the directories that the scope gained, which adds to the index instead of replacing it.
Scan begin_widen(Workspace& workspace, const std::vector<base::Path>& dirs, Watcher watcher, bool tracing = false);

// The parts of a scan that other operations use too.

// The work list: open files, then files below the raised directories, then the rest, each in path order; and how
// many are of the first two kinds.
std::pair<std::vector<base::Path>, std::uint32_t> open_first(const Workspace& workspace, std::vector<base::Path> files);
// Drops the files above the cap and lays the open buffers over their files.
Sources overlay_buffers(const Workspace& workspace, discover::Deduplicated found, std::vector<base::Path> include_dirs,
                        std::vector<std::string> problems, std::uint64_t size_cap, Watcher notes, bool texts_only,
                        ScanTrace* trace = nullptr);
// Every source below the directories, at once: sorted, without aliases. The walk's warnings join `problems`, and
// the directories it entered `entered`, when given.
discover::Deduplicated walked_files(const Workspace& workspace, const std::vector<base::Path>& directories,
                                    std::vector<std::string>& problems, ScanTrace* trace = nullptr,
                                    std::vector<base::Path>* entered = nullptr);
// Each path with the directives a scan found in it, none when it found none.
std::vector<std::pair<base::Path, std::vector<includes::Include>>> included(
    std::span<const base::Path> paths, std::map<base::Path, std::vector<includes::Include>> found);
// The whole file set in one go, for a filelist, sibling mode and refactorings.
Sources collect_sources(const Workspace& workspace, Watcher notes, bool texts_only, ScanTrace* trace = nullptr);

}  // namespace tarvex_server::state
