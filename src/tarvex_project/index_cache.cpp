#include "tarvex_project/index_cache.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/cache.hpp"
#include "tarvex_project/cache_file.hpp"
#include "tarvex_project/loader.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project {
namespace {

namespace os = base::os;
using base::Path;
using index_cache::Stamp;
using vlog_semantic::workspace::FileFacts;

class Timer {
 public:
  std::uint64_t elapsed_ns() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::optional<Stamp> stamp_of(const Path& path) {
  const base::Result<os::Metadata> metadata = os::metadata(path);
  if (!metadata) return std::nullopt;
  return Stamp{.size = metadata->size, .modified_ns = metadata->modified_ns};
}

std::uint64_t size_of(const Path& path) {
  const base::Result<os::Metadata> metadata = os::metadata(path);
  return metadata ? metadata->size : 0;
}

bool exists(const Path& path) { return os::metadata(path).has_value(); }

}  // namespace

IndexCache IndexCache::load(std::optional<Path> directory, IndexCache previous, base::Pool* pool) {
  return load(std::move(directory), std::move(previous), pool, std::nullopt);
}

IndexCache::Entries IndexCache::entries_of(loader::CacheLines read, const index_cache::RecordScope& scope) {
  Entries made{.counters = {.header_matched = read.header == loader::CacheLines::Header::Matched, .sorted = true}};
  index_cache::LoadCounters& counters = made.counters;
  Map& map = made.map;
  const Path* previous = nullptr;
  for (std::size_t at = 0; at < read.lines.size(); ++at) {
    std::optional<cache_file::Line>& line = read.lines[at];
    ++counters.lines;
    if (!line) {
      ++counters.rejected;
      continue;
    }
    if (!scope.holds(line->path)) {
      ++counters.outside;
      continue;
    }
    const bool ascending = !previous || *previous < line->path;
    if (!ascending) counters.sorted = false;
    // A compacted file is sorted, so each path goes at the end of the map without a search.
    const std::size_t held = map.size();
    index_cache::Entry entry{{std::move(read.blocks[at]), line->record}, line->content_hash, line->checksum};
    const auto placed = ascending ? map.insert_or_assign(map.end(), std::move(line->path), std::move(entry))
                                  : map.insert_or_assign(std::move(line->path), std::move(entry)).first;
    ++(map.size() > held ? counters.entries : counters.superseded);
    previous = &placed->first;
  }
  // The lines the reading left out for the scope are none among the refused.
  counters.rejected -= read.outside;
  counters.outside += read.outside;
  return made;
}

IndexCache::ReadAhead IndexCache::read_ahead(const base::Path& directory, base::Pool* pool,
                                             index_cache::RecordScope scope) {
  ReadAhead ahead{.file = directory.join(Path(std::string(IndexCacheName))), .scope = std::move(scope)};
  ahead.stamp = stamp_of(ahead.file);
  ahead.entries = entries_of(loader::read_cache(ahead.file, pool, ahead.scope), ahead.scope);
  return ahead;
}

IndexCache IndexCache::load(std::optional<Path> directory, IndexCache previous, base::Pool* pool,
                            std::optional<ReadAhead> ahead, const index_cache::RecordScope& scope) {
  IndexCache cache;
  if (!directory) return cache;
  previous.file_.reset();
  const Path file = directory->join(Path(std::string(IndexCacheName)));
  if (previous.dir_ == directory && previous.stamp_ && stamp_of(file) == previous.stamp_) {
    cache.dir_ = std::move(directory);
    cache.stamp_ = previous.stamp_;
    cache.counters_ = previous.counters_;
    cache.map_ = std::move(previous.map_);
    cache.header_ok_ = previous.header_ok_;
    cache.mirrors_map_ = previous.mirrors_map_;
    cache.mirrored_size_ = previous.mirrored_size_;
    // A scope that lost a folder (a workspace folder removed) keeps its records no longer.
    const std::size_t outside = std::erase_if(cache.map_, [&](const auto& entry) { return !scope.holds(entry.first); });
    if (outside != 0) {
      cache.counters_.outside += outside;
      cache.mirrors_map_ = false;
    }
    return cache;
  }
  cache.dir_ = std::move(directory);
  cache.read_file(pool, std::move(ahead), scope);
  return cache;
}

void IndexCache::read_file(base::Pool* pool, std::optional<ReadAhead> ahead, const index_cache::RecordScope& scope) {
  const Path file = file_path();
  const std::optional<Stamp> before = stamp_of(file);
  const bool read_already =
      ahead && ahead->file == file && ahead->stamp && ahead->stamp == before && ahead->scope == scope;
  Entries read = read_already ? std::move(ahead->entries) : entries_of(loader::read_cache(file, pool, scope), scope);
  map_ = std::move(read.map);
  counters_ = read.counters;
  // A writer that came in between makes the stamp worthless.
  stamp_ = before && stamp_of(file) == before ? before : std::nullopt;
  header_ok_ = counters_.header_matched;
  statistics_.opens = 1;
}

const index_cache::Entry* IndexCache::entry_for(const Path& path, std::uint64_t content_hash) {
  const Timer timer;
  const auto found = after_found_.find(map_, path);
  const bool current = found != map_.end() && found->second.hash == content_hash;
  statistics_.lookup_ns += timer.elapsed_ns();
  return current ? &found->second : nullptr;
}

std::optional<std::string_view> IndexCache::lookup(const Path& path, std::string_view text) {
  const index_cache::Entry* entry = entry_for(path, base::fnv1a(text));
  return entry ? std::optional(entry->record.text) : std::nullopt;
}

std::optional<FileFacts> IndexCache::cached_facts(const Path& path, std::string_view text) {
  const std::optional<index_cache::Record> record = take(path, text);
  return record ? decode_taken(path, record->text) : std::nullopt;
}

std::optional<index_cache::Record> IndexCache::take(const Path& path, std::string_view text) {
  std::optional<index_cache::Entry> entry = take_hashed(path, base::fnv1a(text));
  return entry ? std::optional(std::move(entry->record)) : std::nullopt;
}

std::optional<index_cache::Entry> IndexCache::take_hashed(const Path& path, std::uint64_t content_hash) {
  const index_cache::Entry* entry = entry_for(path, content_hash);
  ++(entry ? statistics_.hits : statistics_.misses);
  return entry ? std::optional(*entry) : std::nullopt;
}

std::optional<FileFacts> IndexCache::decode_taken(const Path& path, std::string_view record) {
  const Timer timer;
  std::optional<FileFacts> facts = loader::decode(path, record);
  count_decoded(record, facts.has_value(), timer.elapsed_ns());
  return facts;
}

void IndexCache::count_decoded(std::string_view record, bool decoded, std::uint64_t ns) {
  statistics_.decode_ns += ns;
  statistics_.decoded_bytes += record.size();
  if (!decoded) {
    --statistics_.hits;
    ++statistics_.misses;
  }
}

namespace {

// The record in a line that `IndexCache::encode` made: after a hash and a TAB, before a TAB, a hash and a line feed.
std::string_view record_in_cache_line(std::string_view line) {
  constexpr std::size_t hash_and_tab = 17;
  return line.substr(hash_and_tab, line.size() - 2 * hash_and_tab - 1);
}

}  // namespace

std::string_view index_cache::Encoded::record() const { return record_in_cache_line(line); }

std::optional<index_cache::Encoded> IndexCache::encode(const FileFacts& facts, std::string_view text) {
  if (!base::is_valid_utf8(facts.path.bytes())) return std::nullopt;
  std::optional<std::string> record = vlog_semantic::workspace::encode(facts);
  if (!record) return std::nullopt;
  // The record's checksum comes with the content hash, in the same pass.
  const auto [hash, checksum] = base::fnv1a_pair(text, *record);
  index_cache::Encoded encoded{.line = {}, .hash = hash, .checksum = checksum};
  cache_file::append_line(encoded.line, hash, *record, checksum);
  encoded.line += '\n';
  return encoded;
}

std::optional<std::uint64_t> IndexCache::record(const FileFacts& facts, std::string_view text) {
  if (!enabled()) return std::nullopt;
  const Timer encoding;
  std::optional<index_cache::Encoded> encoded = encode(facts, text);
  return keep(facts.path, std::move(encoded), encoding.elapsed_ns());
}

std::optional<std::uint64_t> IndexCache::keep(const Path& path, std::optional<index_cache::Encoded> encoded,
                                              std::uint64_t encode_ns) {
  if (!enabled() || !encoded) return std::nullopt;
  statistics_.encode_ns += encode_ns;
  const std::uint64_t hash = encoded->hash, checksum = encoded->checksum;
  const auto found = map_.find(path);
  if (found != map_.end() && found->second.hash == hash && found->second.record.text == encoded->record()) {
    ++statistics_.repeats;
    return found->second.checksum;
  }
  const Timer writing;
  stamp_.reset();
  if (!file_) open_for_appending();
  // A line that cannot be written is still kept in the map, and the next compaction writes it.
  const std::string& line = encoded->line;
  const bool written = file_ && file_->append(line).has_value();
  mirrors_map_ = mirrors_map_ && written && (map_.empty() || map_.rbegin()->first < path);
  mirrored_size_ += line.size();
  statistics_.store_write_ns += writing.elapsed_ns();
  ++statistics_.records;
  statistics_.written_bytes += encoded->record().size();
  // The entry's record stays where the line was made.
  auto block = std::make_shared<const std::string>(std::move(encoded->line));
  const std::string_view kept = record_in_cache_line(*block);
  map_.insert_or_assign(path, index_cache::Entry{{std::move(block), kept}, hash, checksum});
  return checksum;
}

void IndexCache::open_for_appending() {
  if (!os::create_directories(*dir_)) return;
  const Path path = file_path();
  base::Result<os::AppendFile> file = os::AppendFile::open(path);
  if (!file) return;
  if (!header_ok_) {
    const base::Result<std::string> bytes = os::read_regular_bytes(path);
    const std::string header = cache_file::header();
    const std::vector<std::string_view> lines =
        bytes ? cache_file::file_lines(*bytes) : std::vector<std::string_view>();
    bool good = !lines.empty() && lines.front() == header;
    // Lines that another writer put there since the load are not in the map.
    mirrors_map_ = false;
    if (!good) {
      // Another version's lines are worth nothing; an empty file needs no truncation.
      const bool emptied = bytes && bytes->empty() ? true : file->truncate().has_value();
      good = emptied && file->append(header + '\n').has_value();
      mirrors_map_ = good && map_.empty();
      mirrored_size_ = header.size() + 1;
    }
    if (!good) return;
    header_ok_ = true;
  }
  file_ = *std::move(file);
}

bool IndexCache::holds_only_compact_lines() const {
  return enabled() && counters_.header_matched && counters_.sorted && counters_.rejected == 0 &&
         counters_.superseded == 0 && counters_.outside == 0 && counters_.entries == counters_.lines &&
         statistics_.records == 0;
}

IndexCache::Looks IndexCache::look_at_paths(base::Pool* pool) const {
  std::vector<const Path*> paths;
  paths.reserve(map_.size());
  for (const auto& [path, entry] : map_) paths.push_back(&path);
  // Looking a path up is a system call that waits on the file system, so the looks are shared out in runs, each
  // thread taking the next run until none is left.
  constexpr std::size_t Run = 32;
  std::vector<char> present(paths.size());
  base::for_each(pool, (paths.size() + Run - 1) / Run, [&](std::size_t run) {
    const std::size_t end = std::min(paths.size(), (run + 1) * Run);
    for (std::size_t at = run * Run; at < end; ++at) present[at] = exists(*paths[at]);
  });
  return {.present = std::move(present), .entries = map_.size(), .records = statistics_.records};
}

void IndexCache::compact(base::Pool* pool) { compact_with(std::nullopt, pool); }

void IndexCache::compact(Looks looks, base::Pool* pool) { compact_with(std::move(looks), pool); }

void IndexCache::compact_with(std::optional<Looks> looks, base::Pool* pool) {
  if (enabled()) statistics_.store_before_bytes = size_of(file_path());
  const Timer timer;
  if (looks && (looks->entries != map_.size() || looks->records != statistics_.records)) looks.reset();
  // Every entry's path is looked at once, whether that shows the file compact and current or tells the rewrite
  // which entries to keep.
  const auto look = [&]() -> const std::vector<char>& {
    if (!looks) looks = look_at_paths(pool);
    return looks->present;
  };
  const bool current = holds_only_compact_lines() && std::ranges::find(look(), 0) == look().end();
  if (!current) {
    ++statistics_.compactions;
    if (enabled()) rewrite(look());
  }
  statistics_.compact_ns += timer.elapsed_ns();
  statistics_.store_after_bytes = enabled() ? size_of(file_path()) : 0;
}

void IndexCache::rewrite(const std::vector<char>& present) {
  file_.reset();
  if (!tarvex_core::prepare_cache_directory(*dir_)) return;
  const std::size_t held = map_.size();
  after_found_.forget();
  auto look = present.begin();
  for (auto entry = map_.begin(); entry != map_.end(); ++look) entry = *look ? std::next(entry) : map_.erase(entry);
  stamp_.reset();
  const bool written_already = mirrors_map_ && map_.size() == held && size_of(file_path()) == mirrored_size_;
  if (!written_already && !write_compact()) return;

  header_ok_ = true;
  counters_ = {
      .lines = map_.size(),
      .entries = map_.size(),
      .header_matched = true,
      .sorted = true,
  };
  stamp_ = stamp_of(file_path());
}

bool IndexCache::write_compact() {
  mirrors_map_ = false;
  const base::Result<std::uint64_t> written = write_records(*dir_, EditorStore, [&](RecordWriter& lines) {
    for (const auto& [path, entry] : map_) lines.add(entry.hash, entry.record.text, entry.checksum);
  });
  if (!written) return false;
  mirrors_map_ = true;
  mirrored_size_ = *written;
  return true;
}

}  // namespace tarvex_project
