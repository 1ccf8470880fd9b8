#include "tarvex_mcp/project/project.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "base/function_ref.hpp"
#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/pool.hpp"
#include "base/text.hpp"
#include "base/version.hpp"
#include "tarvex_core/cache.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_project/cache_dir.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_project/record_table.hpp"
#include "tarvex_project/store.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/held.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_mcp::project {
namespace {

namespace os = base::os;
namespace loader = tarvex_project::loader;
using files::Instant;
using files::Now;
using files::Stamp;
using files::Ticks;
using tarvex_project::AgentStore;
using tarvex_project::EditorStore;
using tarvex_project::RecordSource;
using tarvex_project::Store;
using tarvex_project::TakenRecord;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::HeldFacts;
using vlog_semantic::workspace::WorkspaceIndex;

constexpr Ticks TicksPerSecond = 10'000'000;
// A file written this soon after its modification time may change again within the same time stamp.
constexpr Ticks SettleTicks = 3 * TicksPerSecond;
constexpr auto WalkInterval = std::chrono::seconds(5);

std::uint64_t whole_ms(std::chrono::steady_clock::duration elapsed) {
  return elapsed.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

enum class Checked { Unchanged, Suspect, Removed };

// From metadata alone: whether the file may have changed since its stamp was taken.
Checked check(const base::Path& path, const Stamp& stamp, bool size_limit) {
  const base::Result<os::Metadata> metadata = os::link_metadata(path);
  if (!metadata || metadata->kind != os::FileKind::File || (size_limit && metadata->size > files::MaxFileSize)) {
    return Checked::Removed;
  }
  const Now now = Now::take();
  const Ticks modified = metadata->modified_ns / 100;
  const Ticks changed = metadata->changed_ns / 100;
  if (metadata->size != stamp.size || !stamp.modified || modified != *stamp.modified || changed != stamp.changed ||
      metadata->device != stamp.device || metadata->number != stamp.number) {
    return Checked::Suspect;
  }
  // A change within the same tick as the read would move neither time.
  const Ticks latest = std::max(modified, changed);
  if (latest > stamp.read_wall) {
    // Stamped in the future as seen at the read: a later write within that stamp would not show.
    if (now.wall >= latest) return Checked::Suspect;
    if (stamp.read_at - stamp.stable_since < std::chrono::seconds(3)) return Checked::Suspect;
  } else {
    Ticks settled = 0;
    if (__builtin_add_overflow(latest, SettleTicks, &settled) || stamp.read_wall < settled) return Checked::Suspect;
  }
  return stamp.clock_stepped_back(now) ? Checked::Suspect : Checked::Unchanged;
}

bool same_metadata(const Stamp& a, const Stamp& b) {
  return a.size == b.size && a.modified == b.modified && a.changed == b.changed && a.device == b.device &&
         a.number == b.number && a.hash == b.hash;
}

// A file's digest as the load found it: analysed, or a cached record not decoded yet.
struct Found {
  FileFacts facts;  // only the path while `taken` holds the record
  std::optional<TakenRecord> taken;
};

// What one file gave on the thread that read it: its stamp, and its digest when no record stands for its content.
struct Read {
  base::Result<files::Stamp> stamp;
  std::optional<FileFacts> facts;
};

// Reads and analyses the files side by side, in their order. `known(at, hash)` says whether a digest of that content
// of the file `paths[at]` stands already, which spares its analysis; it is asked on the pool's threads, so it may only
// look at what nothing changes meanwhile.
std::vector<Read> read_all(base::Pool& pool, std::span<const base::Path> paths,
                           base::FunctionRef<bool(std::size_t, std::uint64_t)> known) {
  std::vector<std::optional<Read>> reads(paths.size());
  const auto take = [&](std::size_t at, base::Result<files::Source> source) {
    if (!source) {
      reads[at].emplace(Read{.stamp = base::fail(std::move(source.error()))});
      return;
    }
    Read read{.stamp = source->stamp};
    if (!known(at, source->stamp.hash)) read.facts = loader::analyse(paths[at], source->text);
    reads[at].emplace(std::move(read));
  };
  // Two files at a time, whose hashes are taken side by side.
  pool.for_each((paths.size() + 1) / 2, [&](std::size_t pair) {
    const std::size_t at = 2 * pair;
    if (at + 1 == paths.size()) return take(at, files::read_source(paths[at]));
    auto [first, second] = files::read_sources(paths[at], paths[at + 1]);
    take(at, std::move(first));
    take(at + 1, std::move(second));
  });
  std::vector<Read> in_order;
  in_order.reserve(reads.size());
  for (std::optional<Read>& read : reads) in_order.push_back(*std::move(read));
  return in_order;
}

// Reads and analyses one file on this thread.
Read read_now(const base::Path& path) {
  base::Result<files::Source> source = files::read_source(path);
  if (!source) return {.stamp = base::fail(std::move(source.error()))};
  return {.stamp = source->stamp, .facts = loader::analyse(path, source->text)};
}

// The index of the digests, and whether an image gave it.
struct Indexed {
  WorkspaceIndex index;
  bool from_image = false;
};

// The images to build the index from, in the order they are tried.
constexpr std::string_view Images[] = {AgentStore.image, EditorStore.image};

// The index of the digests, with the references as an index image resolved them when it was written for exactly
// these records: the server's own image first, then the editor's. The records are decoded only when no image fits;
// a file whose record does not decode then is read and analysed again, its `taken` emptied, and leaves the project
// when it cannot be read. `ahead` is the image a worker has been reading meanwhile.
Indexed indexed(Project& project, std::vector<Found>& found,
                base::Pool::Task<std::optional<loader::ImageAhead>> ahead) {
  base::Pool& pool = *project.pool;
  const bool all_taken = project.index_cache && !found.empty() &&
                         std::ranges::all_of(found, [](const Found& file) { return file.taken.has_value(); });
  if (all_taken) {
    // A walk finds the files in path order already; sorting is for filelists and several roots.
    const auto path = [](const Found& file) -> const base::Path& { return file.facts.path; };
    if (!std::ranges::is_sorted(found, {}, path)) std::ranges::stable_sort(found, {}, path);
    std::vector<std::uint64_t> checksums;
    checksums.reserve(found.size());
    for (const Found& file : found) checksums.push_back(file.taken->checksum);
    const auto held = [&] {
      std::vector<std::shared_ptr<const HeldFacts>> records;
      records.reserve(found.size());
      for (const Found& file : found)
        records.push_back(HeldFacts::of_record(file.facts.path, file.taken->bytes, file.taken->record));
      return records;
    };
    std::optional<loader::ImageAhead> read_ahead = ahead.valid() ? ahead.take() : std::nullopt;
    if (auto matched =
            loader::match_image(std::move(read_ahead), *project.index_cache, Images, checksums, 1, held, &pool))
      return {.index = std::move(matched->index), .from_image = true};
  }
  std::vector<std::optional<FileFacts>> decoded(found.size());
  pool.for_each(found.size(), [&](std::size_t at) {
    if (found[at].taken) decoded[at] = loader::decode(found[at].facts.path, found[at].taken->record);
  });
  std::vector<FileFacts> records;
  records.reserve(found.size());
  for (std::size_t at = 0; at < found.size(); ++at) {
    Found& file = found[at];
    const base::Path& path = file.facts.path;
    if (file.taken) {
      if (decoded[at]) {
        records.push_back(*std::move(decoded[at]));
        continue;
      }
      file.taken.reset();
      Read read = read_now(path);
      if (!read.stamp) {
        project.unreadable.push_back({path, std::move(read.stamp.error())});
        project.stamps.erase(path);
        continue;
      }
      project.stamps.insert_or_assign(path, *read.stamp);
      file.facts = *std::move(read.facts);
    }
    records.push_back(std::move(file.facts));
  }
  return {.index = WorkspaceIndex(std::move(records), &pool)};
}

// Reads files the index does not hold and takes in those that could be read, stamped and with their digests, counting
// them as added. Those that could not be read are returned.
std::vector<Unreadable> take_new(base::Pool& pool, std::span<const base::Path> paths,
                                 std::map<base::Path, files::Stamp>& stamps, std::map<base::Path, FileFacts>& digests,
                                 Refresh& outcome) {
  std::vector<Read> reads = read_all(pool, paths, [](std::size_t, std::uint64_t) { return false; });
  std::vector<Unreadable> unread;
  for (std::size_t at = 0; at < paths.size(); ++at) {
    const base::Path& path = paths[at];
    Read& read = reads[at];
    if (stamps.contains(path)) continue;
    if (!read.stamp) {
      unread.push_back({path, std::move(read.stamp.error())});
      continue;
    }
    digests.insert_or_assign(path, *std::move(read.facts));
    stamps.insert_or_assign(path, *read.stamp);
    ++outcome.added;
  }
  return unread;
}

}  // namespace

std::string Refresh::debug() const {
  return fmt::format("Refresh {{ changed: {}, added: {}, removed: {}, walked: {} }}", changed, added, removed, walked);
}

void say_waiting(const base::Path& directory) {
  base::os::write_stderr(
      fmt::format("tarvex-mcp: waiting for another program's write in {} to end\n", directory.display()));
}

Project Project::load(const Options& options, std::string& log, std::shared_ptr<tarvex_core::Waits> waits) {
  Project project;
  project.roots = options.roots;
  project.filelist = options.filelist;
  project.index_cache = options.index_cache;
  project.waits = std::move(waits);
  project.recovers = !options.read_only;
  const Instant t0 = std::chrono::steady_clock::now();
  project.pool = std::make_shared<base::Pool>(options.threads);
  // Finding the files, reading the cache and reading the image need nothing of each other: a worker walks and the
  // others read the image while this thread reads the cache. The walk is one thread's work and the sources wait for
  // it, so the image, which they wait for only at the end, is read on the threads it leaves idle; it is passed over
  // as before when the sources are not what it was written for.
  std::optional<tarvex_core::journal::Recovery> recovery;
  if (project.recovers) recovery.emplace(project.roots, *project.waits, say_waiting);
  base::Pool::Task<files::FileSet> finding = project.pool->submit(
      [roots = project.roots, filelist = project.filelist, recovery = recovery ? &*recovery : nullptr] {
        return files::discover(roots, filelist, recovery);
      });
  base::Pool::Task<std::optional<loader::ImageAhead>> image_ahead;
  if (project.index_cache) {
    image_ahead = project.pool->submit([directory = *project.index_cache, pool = project.pool.get()] {
      return loader::read_image_ahead(directory, Images, 1, pool);
    });
  }

  tarvex_project::RecordTable records;
  std::size_t own_lines = 0;
  if (project.index_cache) {
    const std::string_view names[] = {AgentStore.records, EditorStore.records, AgentStore.image, EditorStore.image};
    for (const std::string& note : tarvex_project::unusable_cache_files(*project.index_cache, names)) {
      log += fmt::format("tarvex-mcp: {}\n", note);
    }
    const auto read = [&](const Store& store, RecordSource source) {
      const base::Path file = project.index_cache->join(base::Path(std::string(store.records)));
      const tarvex_project::RecordTable::Read lines = records.read(file, source, project.pool.get());
      if (lines.header == loader::CacheLines::Header::Foreign) {
        log += fmt::format("tarvex-mcp: ignoring the index cache {}: not written by tarvex {}\n", file.display(),
                           base::version());
      }
      return lines.valid;
    };
    own_lines = read(AgentStore, RecordSource::Own);
    read(EditorStore, RecordSource::Editor);
  }
  project.files = finding.take();
  if (recovery) {
    for (const std::string& sentence : recovery->take_said()) log += fmt::format("tarvex-mcp: {}\n", sentence);
  }
  // A record the table holds for a file's content spares its analysis; nothing takes from the table meanwhile.
  const std::vector<base::Path>& listed = project.files.files;
  std::vector<Read> reads = read_all(
      *project.pool, listed, [&](std::size_t at, std::uint64_t hash) { return records.holds(listed[at], hash); });
  std::vector<Found> found;
  found.reserve(reads.size());
  for (std::size_t at = 0; at < reads.size(); ++at) {
    const base::Path& path = project.files.files[at];
    Read& read = reads[at];
    // A read may fail for a moment, as when the process is out of descriptors: it is tried once more.
    if (!read.stamp) read = read_now(path);
    std::optional<TakenRecord> taken = read.stamp ? records.take(path, read.stamp->hash) : std::nullopt;
    // The same path listed twice: its one record went to the first.
    if (read.stamp && !taken && !read.facts) read = read_now(path);
    if (!read.stamp) {
      project.unreadable.push_back({path, std::move(read.stamp.error())});
      continue;
    }
    if (taken) {
      found.push_back({.facts = FileFacts{.path = path}, .taken = std::move(taken)});
    } else {
      found.push_back({.facts = *std::move(read.facts)});
    }
    project.stamps.insert_or_assign(path, *read.stamp);
  }
  Indexed built = indexed(project, found, std::move(image_ahead));
  project.index = std::move(built.index);
  std::uint64_t from_editor = 0;
  std::uint64_t from_own = 0;
  std::uint64_t in_own_file = 0;
  for (Found& file : found) {
    if (!file.taken) continue;
    ++(file.taken->source == RecordSource::Editor ? from_editor : from_own);
    in_own_file += file.taken->in_own_file;
    project.taken.emplace_hint(project.taken.end(), file.facts.path, *std::move(file.taken));
  }
  // Beside an editor's cache of the same files the editor's lines win, and yet the own file needs no rewrite; but
  // an image that did not fit (gone, damaged, or of another format) is written again with it.
  project.cache_current =
      project.index_cache && built.from_image && in_own_file == project.stamps.size() && own_lines == in_own_file;
  const Instant t1 = std::chrono::steady_clock::now();
  project.last_walk = t1;
  project.walked = true;
  const std::string suffix =
      project.index_cache ? fmt::format(" ({} from the editor's cache, {} from its own)", from_editor, from_own) : "";
  if (project.files.filelist_problem) {
    log += fmt::format("tarvex-mcp: {}\n", *project.files.filelist_problem);
  } else {
    for (const std::string& entry : project.files.left_out) log += fmt::format("tarvex-mcp: left out: {}\n", entry);
  }
  log += fmt::format("tarvex-mcp: indexed {} files in {} ms{}\n", project.stamps.size(), whole_ms(t1 - t0), suffix);
  return project;
}

Refresh Project::refresh(bool walk) {
  walked = false;
  Refresh outcome;
  std::vector<base::Path> removed;
  std::vector<base::Path> suspects;
  std::map<base::Path, FileFacts> digests;

  // A filelist may name files of any size; only a walk leaves large ones out.
  const bool size_limit = !files.from_filelist;
  for (const auto& [path, stamp] : stamps) {
    switch (check(path, stamp, size_limit)) {
      case Checked::Unchanged:
        break;
      case Checked::Suspect:
        suspects.push_back(path);
        break;
      case Checked::Removed:
        removed.push_back(path);
        break;
    }
  }
  // A suspect whose content is the one indexed keeps its digest.
  std::vector<std::uint64_t> indexed_hashes;
  indexed_hashes.reserve(suspects.size());
  for (const base::Path& path : suspects) indexed_hashes.push_back(stamps.at(path).hash);
  std::vector<Read> reread =
      read_all(*pool, suspects, [&](std::size_t at, std::uint64_t hash) { return hash == indexed_hashes[at]; });
  for (std::size_t at = 0; at < suspects.size(); ++at) {
    const base::Path& path = suspects[at];
    Read& read = reread[at];
    if (!read.stamp) {
      removed.push_back(path);
      continue;
    }
    Stamp& old = stamps.at(path);
    Stamp& fresh = *read.stamp;
    if (same_metadata(old, fresh) && !old.clock_stepped_back({fresh.read_wall, fresh.read_at})) {
      fresh.stable_since = old.stable_since;
    }
    if (read.facts) digests.insert_or_assign(path, *std::move(read.facts));
    old = fresh;
  }
  outcome.changed = digests.size();
  for (const base::Path& path : removed) stamps.erase(path);

  const Instant now = std::chrono::steady_clock::now();
  // A filelist that could not be read is tried again at every call, so that the call after its repair is answered.
  const bool walking =
      walk || !removed.empty() || files.filelist_problem || (now > last_walk && now - last_walk > WalkInterval);
  if (!walking && !unreadable.empty()) {
    // A file that could not be read at the last look is read again: the failure may have been of a moment.
    std::vector<base::Path> again;
    for (const Unreadable& file : unreadable) again.push_back(file.path);
    unreadable = take_new(*pool, again, stamps, digests, outcome);
  }
  if (walking) {
    walked = outcome.walked = true;
    std::optional<tarvex_core::journal::Recovery> recovery;
    if (recovers) recovery.emplace(roots, *waits, say_waiting);
    files::FileSet discovered = files::discover(roots, filelist, recovery ? &*recovery : nullptr);
    if (recovery) outcome.recovered = recovery->take_said();
    // Discovered paths are canonical, so a path is present when its bytes are.
    std::unordered_set<std::string_view> present;
    present.reserve(discovered.files.size());
    for (const base::Path& path : discovered.files) present.insert(path.bytes());
    for (auto it = stamps.begin(); it != stamps.end();) {
      if (present.contains(it->first.bytes())) {
        ++it;
        continue;
      }
      // A file re-read above and gone from the discovery now, as when it was just added to `.gitignore`, must
      // not come back as new.
      digests.erase(it->first);
      removed.push_back(it->first);
      it = stamps.erase(it);
    }
    std::vector<base::Path> arrived;
    for (const base::Path& path : discovered.files) {
      if (!stamps.contains(path)) arrived.push_back(path);
    }
    unreadable = take_new(*pool, arrived, stamps, digests, outcome);
    files = std::move(discovered);
    last_walk = std::chrono::steady_clock::now();
  }
  outcome.removed = removed.size();
  if (!digests.empty() || !removed.empty()) {
    cache_current = false;
    std::vector<FileFacts> records;
    records.reserve(digests.size());
    for (auto& [path, facts] : digests) records.push_back(std::move(facts));
    index.absorb(std::move(records), removed, pool.get());
  }
  return outcome;
}

namespace {

// Where a path that does not exist would be: the canonical path of the nearest directory above it that exists, and
// the rest of the path, which no link can bend, below that. A path exists only where each path above it does, so
// that directory is found by halving: a path of many components is not handed to the system once per component.
std::optional<base::Path> would_be_at(const base::Path& path) {
  const std::vector<base::PathComponent> components = path.components();
  const std::string_view bytes = path.bytes();
  const auto leading = [&](std::size_t count) {
    return base::Path(std::string_view(bytes.data(), components[count - 1].text.end()), path.flavor());
  };
  // Above a root or prefix there is nothing to look at.
  std::size_t low = 1;
  for (std::size_t at = 0; at < components.size(); ++at) {
    if (components[at].kind < base::PathComponent::Kind::Current) low = at + 1;
  }
  if (components.empty() || low > components.size()) return std::nullopt;
  std::optional<base::Path> found = os::canonical(leading(low));
  if (!found) return std::nullopt;
  // `found` is the canonical path of the first `low` components; none beyond `high` exist.
  std::size_t high = components.size();
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (std::optional<base::Path> deeper = os::canonical(leading(middle))) {
      low = middle;
      found = std::move(deeper);
    } else {
      high = middle - 1;
    }
  }
  if (low == components.size()) return found->normalize();
  const std::size_t rest = components[low].text.data() - bytes.data();
  return found->join(base::Path(bytes.substr(rest), path.flavor())).normalize();
}

}  // namespace

bool Reach::holds(const base::Path& canonical) const {
  return root_of(roots, canonical) || std::ranges::find(listed, canonical) != listed.end();
}

Reach Project::reach() const {
  return {.roots = roots, .listed = files.from_filelist ? std::span(files.files) : std::span<const base::Path>()};
}

base::Result<base::Path> Project::resolve_existing(const Reach& reach, std::string_view text) {
  const std::span<const base::Path> roots = reach.roots;
  std::optional<base::Path> found;
  std::vector<base::Path> candidates;
  // A name that is no printable text comes back in the form it was shown in.
  const std::optional<std::string> decoded = from_file_uri(text);
  const std::string_view named = decoded ? std::string_view(*decoded) : text;
  // A name holding NUL names nothing the system could open.
  if (named.find('\0') == std::string_view::npos && !named.empty()) {
    const base::Path given(named);
    if (given.is_absolute()) {
      candidates.push_back(given);
    } else {
      for (const base::Path& root : roots) candidates.push_back(root.join(given));
    }
    // The system would refuse the longer ones before it looked at the disk.
    const std::size_t erased =
        std::erase_if(candidates, [](const base::Path& candidate) { return !base::fits_system(candidate.bytes()); });
    if (erased > 0 && candidates.empty()) return base::fail(base::too_long_for_a_path(text));
  }
  for (const base::Path& candidate : candidates) {
    if ((found = os::canonical(candidate))) break;
  }
  // Outside the roots a missing file is refused as an existing one is, so that the answer tells nothing of what is
  // there: the text is missing under the roots only when no root's reading of it would lead out of them.
  const auto leads_out = [&](const base::Path& candidate) {
    const std::optional<base::Path> place = would_be_at(candidate);
    return place && !root_of(roots, *place);
  };
  const bool outside = found ? !reach.holds(*found) : std::ranges::any_of(candidates, leads_out);
  if (outside && reach.listed.empty()) {
    return base::fail(
        fmt::format("`{}` resolves outside every root; tarvex-mcp only reads inside its roots.", base::echoed(text)));
  }
  if (outside) {
    return base::fail(fmt::format(
        "`{}` resolves outside every root and is no file of the filelist; tarvex-mcp only reads inside its roots and "
        "the files of its filelist.",
        base::echoed(text)));
  }
  if (!found) return base::fail(fmt::format("`{}` does not exist under any root.", base::echoed(text)));
  return std::move(*found);
}

base::Result<base::Path> Project::resolve(const Reach& reach, std::string_view text) {
  base::Path path = TRY(resolve_existing(reach, text));
  const base::Result<os::Metadata> metadata = os::link_metadata(path);
  if (!metadata) return base::fail(fmt::format("cannot read `{}`: {}.", base::echoed(text), metadata.error()));
  if (metadata->kind != os::FileKind::File) return base::fail(fmt::format("`{}` is not a file.", base::echoed(text)));
  return path;
}

std::string Project::relative(const base::Path& path) const { return project::relative(roots, path); }

base::Result<std::shared_ptr<const analysis::Analysis>> Project::analysis(const base::Path& path) {
  base::Result<files::Source> source = files::read_source(path);
  if (!source) return base::fail(fmt::format("cannot read `{}`: {}", relative(path), source.error()));
  if (std::shared_ptr<const analysis::Analysis> cached = analyses.find(path, source->stamp.hash)) return cached;
  std::shared_ptr<const analysis::Analysis> fresh = analysis::Analysis::of(std::move(source->text));
  analyses.insert(path, source->stamp.hash, fresh);
  return fresh;
}

std::optional<FileFacts> Project::facts_for(const base::Path& path, std::string_view text) {
  if (!indexed_from(path, text)) return std::nullopt;
  const FileFacts* facts = index.facts_for(path);
  if (facts == nullptr) return std::nullopt;
  return *facts;
}

bool Project::indexed_from(const base::Path& path, std::string_view text) {
  const auto stamp = stamps.find(path);
  return stamp != stamps.end() && base::fnv1a(text) == stamp->second.hash;
}

void Project::wrote(std::vector<FileFacts> digests, std::span<const std::string_view> texts) {
  std::vector<FileFacts> records;
  for (std::size_t at = 0; at < digests.size() && at < texts.size(); ++at) {
    const auto stamp = stamps.find(digests[at].path);
    if (stamp == stamps.end()) continue;
    stamp->second = files::written(texts[at]);
    records.push_back(std::move(digests[at]));
  }
  if (records.empty()) return;
  cache_current = false;
  index.absorb(std::move(records));
}

std::optional<base::Result<SavedCache>> Project::save_cache() const {
  // Rewriting it would cost a start from the cache nearly as much again as taking the records did; and a run whose
  // filelist could not be read indexed nothing, which must not replace what the last one learnt.
  if (!index_cache || cache_current || files.filelist_problem) return std::nullopt;
  const base::Path& directory = *index_cache;
  TRY(tarvex_core::prepare_cache_directory(directory));
  tarvex_project::remove_stale_temporaries(directory, AgentStore.names());

  // The lines written: one per indexed file that has facts, in path order.
  std::uint64_t lines = 0;
  // Of the records written, in path order and so in index order, while every indexed file has one.
  std::optional<std::vector<std::uint64_t>> checksums(std::in_place);
  const auto each_record = [&](tarvex_project::RecordWriter& out) {
    for (const auto& [path, stamp] : stamps) {
      if (!index.file_id(path)) {
        checksums.reset();
        continue;
      }
      std::string_view record;
      std::uint64_t checksum = 0;
      std::optional<std::string> encoded;
      // A taken record is the digest of the content it was taken for, and the file still holds that content.
      if (const auto kept = taken.find(path); kept != taken.end() && kept->second.content_hash == stamp.hash) {
        record = kept->second.record;
        checksum = kept->second.checksum;
      } else {
        const FileFacts* facts = index.facts_for(path);
        if (facts != nullptr) encoded = vlog_semantic::workspace::encode(*facts);
        if (!encoded) {
          checksums.reset();
          continue;
        }
        record = *encoded;
        checksum = base::fnv1a(record);
      }
      out.add(stamp.hash, record, checksum);
      ++lines;
      if (checksums) checksums->push_back(checksum);
    }
  };
  TRY(tarvex_project::write_records(directory, AgentStore, each_record));

  // A record that is dead, or a file without one, leaves the index something no start from these records builds.
  if (checksums && checksums->size() == index.path_count()) {
    if (const std::optional<std::string> resolution = index.resolution()) {
      const std::string_view parts[] = {*resolution};
      tarvex_project::write_index_image(directory, *checksums, parts, AgentStore.image, AgentStore.replace);
    }
  }
  return SavedCache{.file = directory.join(base::Path(std::string(AgentStore.records))), .records = lines};
}

void CallFacts::keep(const base::Path& path, const analysis::Analysis& analysis) {
  made_.insert_or_assign(path, Made{analysis.text, analysis.semantics, analysis.line_index});
}

CallFacts::Made* CallFacts::made(const base::Path& path, std::string_view text) {
  const auto found = made_.find(path);
  return found != made_.end() && found->second.text == text ? &found->second : nullptr;
}

const vlog_parser::LineIndex* CallFacts::lines_of(const base::Path& path, std::string_view text) const {
  const auto found = made_.find(path);
  return found != made_.end() && found->second.text == text ? &found->second.lines : nullptr;
}

std::optional<vlog_semantic::Semantics> CallFacts::model_for(const base::Path& path, std::string_view text) {
  Made* kept = made(path, text);
  if (kept == nullptr || !kept->semantics) return std::nullopt;
  std::optional<vlog_semantic::Semantics> model = std::move(kept->semantics);
  kept->semantics.reset();
  return model;
}

void CallFacts::digested_after(const FileFacts& facts, std::string_view text) {
  digested_.insert_or_assign(facts.path, Digested{.hash = base::fnv1a(text), .facts = facts});
}

std::optional<FileFacts> CallFacts::digest_after(const base::Path& path, std::string_view text) const {
  const auto found = digested_.find(path);
  if (found == digested_.end() || found->second.hash != base::fnv1a(text)) return std::nullopt;
  return found->second.facts;
}

}  // namespace tarvex_mcp::project
