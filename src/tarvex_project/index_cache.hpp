// The language server's index cache: which fact record the analysis of which content gave, so that a scan can skip
// every file that has not changed since.
//
// The file `index-cache` in the cache directory grows by one line whenever a file had to be analysed, and is
// rewritten sorted and without repeats when a whole scan ends. The cache never decides correctness: a missing,
// unreadable, damaged or foreign file only costs analysis time, and no operation reports an error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/in_order.hpp"
#include "base/os/append.hpp"
#include "base/path.hpp"
#include "base/pool.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_project/record_scope.hpp"
#include "tarvex_project/store.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_project {

namespace index_cache {

// A record, and the bytes it is a view into: a loaded file's records stay where the file was read.
struct Record {
  std::shared_ptr<const std::string> block;
  std::string_view text;
};

struct Entry {
  Record record;
  std::uint64_t hash;      // of the content the record was made from
  std::uint64_t checksum;  // of the record, so that a compaction need not hash every record again
};

// The line of a digest, as `IndexCache::record` would append it, with the hashes of the content it was made from
// and of its record: made wherever the digest was, so that keeping it only appends and files it.
struct Encoded {
  std::string line;  // ended by a line feed
  std::uint64_t hash;
  std::uint64_t checksum;

  std::string_view record() const;
};

// What a load or a compaction saw of the file, to tell whether anybody wrote to it since.
struct Stamp {
  std::uint64_t size;
  std::optional<std::int64_t> modified_ns;

  bool operator==(const Stamp&) const = default;
};

// The files whose records a load keeps. A start keeps the records of its own scope only, so that a cache that once
// held other folders (another workspace folder, one no longer open) costs it neither the time to decode them nor
// their memory, and the compaction at its end leaves them out of the file.
using tarvex_project::RecordScope;

// Of the last load, or of the file the last compaction wrote.
struct LoadCounters {
  std::uint64_t lines = 0;       // after the header
  std::uint64_t entries = 0;     // lines that added a path
  std::uint64_t outside = 0;     // valid lines of files outside the scope of the load
  std::uint64_t rejected = 0;    // lines that were refused
  std::uint64_t superseded = 0;  // accepted lines whose path had an entry already
  bool header_matched = false;
  bool sorted = false;  // each accepted line's path above the one before
};

// Since the cache was made, for the scan trace.
struct Statistics {
  std::uint64_t lookup_ns = 0;
  std::uint64_t decode_ns = 0;
  std::uint64_t encode_ns = 0;
  std::uint64_t store_write_ns = 0;
  std::uint64_t compact_ns = 0;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t records = 0;
  std::uint64_t repeats = 0;
  std::uint64_t decoded_bytes = 0;
  std::uint64_t written_bytes = 0;
  std::uint64_t opens = 0;
  std::uint64_t compactions = 0;
  std::uint64_t store_before_bytes = 0;
  std::uint64_t store_after_bytes = 0;

  bool operator==(const Statistics&) const = default;
};

}  // namespace index_cache

class IndexCache {
 public:
  // Disabled: lookups miss, records do nothing.
  IndexCache() = default;

  // The cache of `directory`, or a disabled one. The map of `previous` is reused when it belongs to the same
  // directory and the file's size and modification time show that nobody wrote to it since it was read or
  // compacted; otherwise the file is read afresh.
  static IndexCache load(std::optional<base::Path> directory, IndexCache previous, base::Pool* pool = nullptr);

  // What a load makes of the file's lines: an entry for each path in `scope`, the last line of a path winning. The
  // records stay in the blocks the read kept them in (see `loader::read_cache`).
  struct Entries {
    std::map<base::Path, index_cache::Entry> map;
    index_cache::LoadCounters counters;
  };
  static Entries entries_of(loader::CacheLines read, const index_cache::RecordScope& scope = {});
  // The file of `directory` read, its lines checked and its entries made ahead of its load, as a start does while it
  // waits or walks the sources (on the pool when one is given). A load of that directory takes these entries for
  // the file's when the file's size and modification time are still those they were read with.
  struct ReadAhead {
    base::Path file;
    std::optional<index_cache::Stamp> stamp;
    index_cache::RecordScope scope;
    Entries entries;
  };
  static ReadAhead read_ahead(const base::Path& directory, base::Pool* pool = nullptr,
                              index_cache::RecordScope scope = {});
  // The same, keeping the records of `scope` only; a read ahead serves it only when it was read for that scope.
  static IndexCache load(std::optional<base::Path> directory, IndexCache previous, base::Pool* pool,
                         std::optional<ReadAhead> ahead, const index_cache::RecordScope& scope = {});

  bool enabled() const { return dir_.has_value(); }
  const std::optional<base::Path>& dir() const { return dir_; }

  // The cached record of `path` when it was made from exactly `text`.
  std::optional<std::string_view> lookup(const base::Path& path, std::string_view text);
  // The same, decoded, counted as a hit or a miss.
  std::optional<vlog_semantic::workspace::FileFacts> cached_facts(const base::Path& path, std::string_view text);
  // The same for a caller that decodes the record only if it needs the digest, or keeps it to decode later: counted
  // as a hit, or as a miss. Decoding it with `decode_taken` turns the hit into a miss when it does not decode to a
  // digest of `path`.
  std::optional<index_cache::Record> take(const base::Path& path, std::string_view text);
  // The same for a text of which the caller knows the content hash, with the record's checksum: the whole entry.
  std::optional<index_cache::Entry> take_hashed(const base::Path& path, std::uint64_t content_hash);
  std::optional<vlog_semantic::workspace::FileFacts> decode_taken(const base::Path& path, std::string_view record);
  // Counts a decoding of a taken record that the caller made itself (`loader::decode`), as `decode_taken` would.
  void count_decoded(std::string_view record, bool decoded, std::uint64_t ns);

  // Keeps the record of `facts` for the content `text` that was analysed, and appends its line unless the same
  // record for the same content is there already. Gives the checksum of the record kept, none when nothing is.
  std::optional<std::uint64_t> record(const vlog_semantic::workspace::FileFacts& facts, std::string_view text);
  // What `record` writes, made on any thread; none when the digest has no record.
  static std::optional<index_cache::Encoded> encode(const vlog_semantic::workspace::FileFacts& facts,
                                                    std::string_view text);
  // Keeps a record that `encode` made, as `record` does, counting `encode_ns` as the time it took.
  std::optional<std::uint64_t> keep(const base::Path& path, std::optional<index_cache::Encoded> encoded,
                                    std::uint64_t encode_ns);

  // Rewrites the file sorted, one line per path that still exists, unless it is compact and current already. The
  // paths are looked at on the pool when one is given; the file and the figures are those of one thread.
  void compact(base::Pool* pool = nullptr);
  // Whether each entry's path can still be looked at, found while the caller does other work, and what the cache had
  // recorded by then.
  struct Looks {
    std::vector<char> present;  // per entry in path order, 0 or 1
    std::size_t entries;
    std::uint64_t records;
  };
  // Reads only the entries, so it may run while the owner reads the cache too, but not while it records.
  Looks look_at_paths(base::Pool* pool = nullptr) const;
  // The same, with the paths looked at already; they are looked at again if anything was recorded since.
  void compact(Looks looks, base::Pool* pool = nullptr);

  const index_cache::Statistics& statistics() const { return statistics_; }
  const index_cache::LoadCounters& load_counters() const { return counters_; }
  bool header_ok() const { return header_ok_; }
  const std::map<base::Path, index_cache::Entry>& entries() const { return map_; }

 private:
  using Map = std::map<base::Path, index_cache::Entry>;

  base::Path file_path() const { return dir_->join(base::Path(std::string(IndexCacheName))); }
  // The entry of `path` when it was made from exactly `text`.
  const index_cache::Entry* entry_for(const base::Path& path, std::uint64_t content_hash);
  void read_file(base::Pool* pool, std::optional<ReadAhead> ahead, const index_cache::RecordScope& scope);
  // The file as loaded or last compacted: one valid line per path, sorted, and nothing recorded since.
  bool holds_only_compact_lines() const;
  void compact_with(std::optional<Looks> looks, base::Pool* pool);
  void rewrite(const std::vector<char>& present);
  bool write_compact();
  // The handle to append with, verifying or writing the header first.
  void open_for_appending();

  std::optional<base::os::AppendFile> file_;
  std::optional<base::Path> dir_;
  std::optional<index_cache::Stamp> stamp_;  // none when cleared
  index_cache::LoadCounters counters_;
  // Ordered by path, so that nothing written depends on hash order.
  Map map_;
  // A scan looks its files up mostly in path order, as the map holds them, so a lookup tries the entry after the one
  // it found last first. A move of the cache forgets that entry on both sides, as it belongs to the map that moved.
  base::InOrder<Map> after_found_;
  index_cache::Statistics statistics_;
  bool header_ok_ = false;
  // The file holds the header and then the map's lines in path order, as a compaction writes it, and it has the
  // size it had when this cache last wrote to it: so when a first scan appends in path order, there is nothing
  // left to rewrite.
  bool mirrors_map_ = false;
  std::uint64_t mirrored_size_ = 0;
};

}  // namespace tarvex_project
