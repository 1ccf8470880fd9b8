#include "tarvex_server/state/scan.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <new>
#include <numeric>
#include <set>
#include <utility>

#include "base/hash.hpp"
#include "base/in_order.hpp"
#include "base/os/files.hpp"
#include "tarvex_core/filelist.hpp"
#include "tarvex_core/patterns.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_project/loader.hpp"

namespace tarvex_server::state {

// The parts of the workspace that only scans change.
struct ScanAccess {
  static void choose_store(Workspace& workspace) { workspace.pending_store_ = workspace.cache_directory(); }
};

namespace {

using discover::Found;

bool is_eligible(const Document& document) { return document.path && !document.large; }

// The file set without a filelist.
discover::Deduplicated default_files(const Workspace& workspace, std::vector<std::string>& problems, ScanTrace* trace) {
  if (workspace.settings.scope_is_workspace && !workspace.roots.empty()) {
    return walked_files(workspace, workspace.roots, problems, trace);
  }
  // A filelist that could not be read leaves the folder scope without directories of its own.
  const std::vector<base::Path> directories = workspace.raised_dirs();
  if (!workspace.roots.empty() || workspace.settings.scope_depth != 0) {
    return walked_files(workspace, directories, problems, trace);
  }
  const auto from = trace ? trace->now() : std::nullopt;
  discover::Deduplicated siblings = discover::sibling_files(directories);
  if (trace) {
    trace->add(&ScanTrace::walk, from);
    trace->walk_dirs += directories.size();
  }
  return siblings;
}

// The scope's directories to walk in slices, or none when the file set comes in one go.
std::optional<std::vector<base::Path>> directories_to_walk(const Workspace& workspace) {
  if (workspace.filelist_path()) return std::nullopt;
  if (workspace.settings.scope_is_workspace && !workspace.roots.empty()) return workspace.roots;
  if (workspace.roots.empty() && workspace.settings.scope_depth == 0) return std::nullopt;
  return workspace.scope_dirs();
}

Scan land_scope(Workspace& workspace, ScanTrace trace, Sources sources, std::optional<PendingDiscovery> pending,
                std::uint64_t skipped, std::uint32_t number) {
  for (const auto& [path, text] : sources.texts) workspace.absorbed.record(path);
  for (const auto& [path, facts] : sources.analyzed.facts) workspace.absorbed.record(path);
  for (const auto& [uri, document] : workspace.documents()) {
    if (!is_eligible(document)) continue;
    std::optional<base::Path> canonical = base::os::canonical(*document.path);
    const base::Path* listed = &*document.path;
    if (canonical) {
      if (const auto found = sources.identities.find(*canonical); found != sources.identities.end()) {
        listed = &found->second;
      }
    }
    if (sources.texts.contains(*listed) || sources.analyzed.facts.contains(*listed)) {
      workspace.absorbed.record(*listed, document.path, canonical);
    }
  }

  const auto ordering = trace.now();
  auto [work_list, near] = open_first(workspace, std::move(sources.files));
  // A near part of half the scan or more is not worth treating apart.
  if (!pending && work_list.size() < 2 * static_cast<std::size_t>(near)) near = 0;
  trace.add(&ScanTrace::order, ordering);
  ScanAccess::choose_store(workspace);
  if (trace.tracing) {
    trace.files = work_list.size();
    trace.work_bytes = 0;
    for (const auto& [path, text] : sources.texts) trace.work_bytes += text.size();
    trace.skipped = skipped;
    trace.cache = workspace.cache.statistics();
  }

  Scan scan;
  scan.scope = work_list;
  // Without open files the work list is in path order already.
  if (!std::ranges::is_sorted(scan.scope)) std::ranges::sort(scan.scope);
  scan.work_list = std::move(work_list);
  // Each file's step adds its facts: made room for at once, they are never moved while the list grows.
  scan.facts.reserve(scan.work_list.size());
  scan.facts_at.reserve(scan.work_list.size());
  scan.near = near;
  scan.texts = std::move(sources.texts);
  scan.analyzed = std::move(sources.analyzed);
  scan.identities = std::move(sources.identities);
  scan.sizes = std::move(sources.sizes);
  scan.include_dirs = std::move(sources.include_dirs);
  scan.problems = std::move(sources.problems);
  scan.skipped = skipped;
  scan.number = number;
  scan.pending = std::move(pending);
  scan.trace = std::move(trace);
  return scan;
}

// Counts the files left out for their size, and passes every event on.
struct Notes {
  Watcher watcher;
  std::uint64_t skipped = 0;

  void operator()(const IndexEvent& event) {
    if (event.kind == IndexEvent::Kind::Skipped) ++skipped;
    watcher(event);
  }
};

// The file set of a whole walk into the scan, which then takes its files.
void land_walk(Workspace& workspace, Scan& scan, Walking::Outcome outcome, Watcher watcher,
               ScanTrace::Clock::time_point from) {
  Notes notes{watcher};
  Sources sources = overlay_buffers(workspace, std::move(outcome.found), {}, std::move(outcome.problems),
                                    outcome.max_size, std::ref(notes), false, &scan.trace);
  scan.trace.add(&ScanTrace::discovery, from);
  scan = land_scope(workspace, std::move(scan.trace), std::move(sources), std::nullopt, notes.skipped, scan.number);
  scan.writes_met = std::move(outcome.writes_met);
}

void walk_a_slice(Workspace& workspace, Scan& scan, Watcher watcher, ScanTrace::Clock::time_point slice_start) {
  if (!scan.walking) return;
  const auto from = ScanTrace::Clock::now();
  const std::size_t begun = scan.walking->directories_begun();
  const bool finished = scan.walking->step(workspace.walk_budget.value_or(DefaultWalkBudget));
  scan.trace.walk_dirs += scan.walking->directories_begun() - begun;
  scan.trace.add(&ScanTrace::walk, from);
  if (finished) {
    const auto sorting = scan.trace.now();
    Walking::Outcome outcome = std::move(*scan.walking).finish();
    scan.trace.add(&ScanTrace::sort, sorting);
    land_walk(workspace, scan, std::move(outcome), watcher, from);
  } else {
    scan.trace.add(&ScanTrace::discovery, from);
  }
  scan.trace.slice_took(slice_start);
}

// The directories a walk of the scope starts from, each with the excludes in force for it.
std::vector<Walking::Directory> walk_roots(const Workspace& workspace, const std::vector<base::Path>& directories) {
  tarvex_core::Discovery discovery;
  std::vector<Walking::Directory> roots;
  for (const base::Path& directory : directories) {
    roots.push_back({directory, workspace.walk_excludes(discovery, directory)});
  }
  return roots;
}

double milliseconds_since(ScanTrace::Clock::time_point from) {
  return milliseconds_between(from, ScanTrace::Clock::now());
}

// What the step of a file would find on disk, read and digested on a worker. The text is hashed once: with a
// record to make and none cached to compare with, the record's encoding hashes it.
std::optional<ReadAhead> read_and_digest(const base::Path& path, std::optional<std::uint64_t> cached_hash,
                                         bool cache_on, bool tracing) {
  const auto reading = ScanTrace::Clock::now();
  base::Result<std::string> text = base::os::read_text(path);
  if (!text) return std::nullopt;
  ReadAhead ahead{.size = text->size()};
  const bool encoding_hashes = cache_on && !cached_hash;
  if (!encoding_hashes) ahead.hash = base::fnv1a(*text);
  if (tracing) ahead.read_ms = milliseconds_since(reading);
  ahead.includes = includes::scan(*text);
  if (encoding_hashes || cached_hash != ahead.hash) {
    const auto parsing = ScanTrace::Clock::now();
    ahead.facts = tarvex_project::loader::analyse(path, *text);
    ahead.words = ahead.facts->words;
    if (tracing) ahead.parse_ms = milliseconds_since(parsing);
    if (cache_on) {
      const auto encoding = ScanTrace::Clock::now();
      ahead.record = tarvex_project::IndexCache::encode(*ahead.facts, *text);
      ahead.encode_ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(ScanTrace::Clock::now() - encoding).count();
    }
    if (encoding_hashes) ahead.hash = ahead.record ? ahead.record->hash : base::fnv1a(*text);
    ahead.text = *std::move(text);
  }
  return ahead;
}

// A file to read ahead: its size as discovery learned it (0 when it did not), and the content hash of the cache's
// record of it.
struct ToRead {
  const base::Path* path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> cached_hash;
};

// Hands the files to the pool to be read and digested, and puts the task of each into `into` under its path, in the
// files' order: mostly after everything there.
void read_on_pool(base::Pool& pool, std::span<const ToRead> files, bool cache_on, bool tracing, FilesInHand& into) {
  // The larger files first: the steps take the results in work-list order, and a large file begun last would hold
  // up the steps after it while the other workers have nothing left to do. Files of one size keep their order.
  std::vector<std::size_t> largest_first(files.size());
  std::iota(largest_first.begin(), largest_first.end(), std::size_t{0});
  std::ranges::stable_sort(largest_first, std::ranges::greater{}, [&](std::size_t at) { return files[at].size; });
  using Work = std::function<std::optional<ReadAhead>()>;
  std::vector<Work> works;
  works.reserve(files.size());
  for (const std::size_t at : largest_first) {
    works.emplace_back([path = *files[at].path, cached_hash = files[at].cached_hash, cache_on, tracing] {
      return read_and_digest(path, cached_hash, cache_on, tracing);
    });
  }
  std::vector<base::Pool::Task<std::optional<ReadAhead>>> tasks = pool.submit_all(std::move(works));
  std::vector<base::Pool::Task<std::optional<ReadAhead>>*> task_of(files.size());
  for (std::size_t at = 0; at < largest_first.size(); ++at) task_of[largest_first[at]] = &tasks[at];
  for (std::size_t at = 0; at < files.size(); ++at)
    into.emplace_hint(into.end(), *files[at].path, std::move(*task_of[at]));
}

// Keeps the pool busy with the files after the current one: the next few of the work list that a step would read
// from disk are handed over, unless they are already. A file whose buffer the scan takes meanwhile, or that moves
// back in the list, keeps what was handed over until its step, which uses it only when it reads the disk. Each step
// looks only past where the last look ended, so a step costs the same however many files are in hand.
void read_ahead(Workspace& workspace, Scan& scan) {
  base::Pool& pool = workspace.scan_pool();
  if (pool.threads() == 1) return;
  // Files differ in size by a thousand times, and a worker may be held up by a large one or by the machine: the
  // steps then wait for its file, and the others need enough in hand to keep busy meanwhile. Eight files a thread
  // kept them busy only a fraction of the time on a loaded machine; thirty-two keep them busy, and what is in hand
  // stays a small part of a large project.
  const std::size_t window = std::max<std::size_t>(workspace.read_ahead_window.value_or(32 * pool.threads()), 1);
  // What the steps took is made up for a quarter of the window at a time: handing files over one a step cost the
  // server thread a lock and a wake-up for each of them.
  const std::size_t batch = std::max<std::size_t>(window / 4, 1);
  while (!scan.ahead_at.empty() && scan.ahead_at.front() < scan.position) scan.ahead_at.pop_front();
  scan.ahead_end = std::max(scan.ahead_end, scan.position);
  if (scan.ahead_at.size() + batch > window) return;
  std::vector<ToRead> handed;
  // Past the open files the list is in path order, as the cache and the sizes are: each search starts with the entry
  // after the one the last found, and a file after every one in hand is not in hand.
  base::InOrder<const std::map<base::Path, tarvex_project::index_cache::Entry>> entries;
  base::InOrder<decltype(scan.sizes)> sizes;
  const auto in_hand = [&](const base::Path& path) {
    return !scan.ahead.empty() && !(std::prev(scan.ahead.end())->first < path) && scan.ahead.contains(path);
  };
  for (; scan.ahead_end < scan.work_list.size() && scan.ahead_at.size() < window; ++scan.ahead_end) {
    const base::Path& path = scan.work_list[scan.ahead_end];
    if (scan.texts.contains(path) || scan.analyzed.facts.contains(path)) continue;
    scan.ahead_at.push_back(scan.ahead_end);
    if (in_hand(path)) continue;
    ToRead file{.path = &path};
    if (const auto entry = entries.find(workspace.cache.entries(), path); entry != workspace.cache.entries().end()) {
      file.cached_hash = entry->second.hash;
    }
    if (const auto size = sizes.find(scan.sizes, path); size != scan.sizes.end()) file.size = size->second;
    handed.push_back(file);
  }
  read_on_pool(pool, handed, workspace.cache.enabled(), scan.trace.tracing, scan.ahead);
}

// What was read ahead for the file, none when nothing was or the worker could not read it.
std::optional<ReadAhead> take_ahead(Scan& scan, const base::Path& path) {
  // Past the open files and their neighbours the list is in path order, so the file is mostly the first in hand.
  const bool first = !scan.ahead.empty() && scan.ahead.begin()->first == path;
  const auto found = first ? scan.ahead.begin() : scan.ahead.find(path);
  if (found == scan.ahead.end()) return std::nullopt;
  base::Pool::Task<std::optional<ReadAhead>> task = std::move(found->second);
  scan.ahead.erase(found);
  return task.take();
}

// One file of the work list into the scan's results.
void step_file(Workspace& workspace, Scan& scan, Watcher watcher) {
  const std::uint32_t position = scan.position++;
  const base::Path& path = scan.work_list[position];
  workspace.open_store(&scan.trace);
  read_ahead(workspace, scan);
  // Each map the step takes from is searched once for the file.
  const auto buffer = scan.texts.find(path);
  const auto analyzed = scan.analyzed.facts.find(path);
  const bool held = buffer != scan.texts.end() || analyzed != scan.analyzed.facts.end();

  std::string text;
  std::optional<ReadAhead> ahead;
  const auto reading = scan.trace.now();
  if (buffer != scan.texts.end()) {
    text = std::move(buffer->second);
    scan.texts.erase(buffer);
  } else if ((ahead = take_ahead(scan, path))) {
    ++scan.trace.read_ahead;
    if (ahead->text) text = *std::move(ahead->text);
    scan.trace.read += ahead->read_ms;
    if (scan.trace.tracing) scan.trace.read_bytes += ahead->size;
  } else if (auto read = base::os::read_text(path)) {
    text = *std::move(read);
    scan.trace.add(&ScanTrace::read, reading);
    if (scan.trace.tracing) scan.trace.read_bytes += text.size();
  } else {
    scan.unreadable.push_back(path);
    return;
  }
  if (held) workspace.absorbed.record(path);

  std::optional<FileFacts> facts;
  std::optional<std::vector<std::string>> words;
  if (analyzed != scan.analyzed.facts.end()) {
    facts = std::move(analyzed->second);
    scan.analyzed.facts.erase(analyzed);
  }
  if (auto found = scan.analyzed.words.find(path); found != scan.analyzed.words.end()) {
    words = std::move(found->second);
    scan.analyzed.words.erase(found);
  }
  const auto event = [&](IndexEvent::Kind kind) {
    watcher({.kind = kind, .position = position, .count = scan.work_list.size(), .path = path});
  };
  std::optional<std::uint64_t> checksum;
  bool undecoded = false;
  if (facts) {
    event(IndexEvent::Kind::Analyzed);
    ++scan.trace.buffer_files;
    checksum = workspace.cache.record(*facts, text);
  } else if (std::optional<tarvex_project::index_cache::Entry> entry =
                 workspace.cache.take_hashed(path, ahead ? ahead->hash : base::fnv1a(text))) {
    ++scan.cached;
    event(IndexEvent::Kind::Cached);
    checksum = entry->checksum;
    scan.undecoded.insert_or_assign(scan.undecoded.end(), path, std::move(entry->record));
    undecoded = true;
    facts = FileFacts{.path = path};
  } else {
    // The record the worker saw is no longer the cache's: the text it let go is read again.
    if (ahead && !ahead->text) {
      base::Result<std::string> read = base::os::read_text(path);
      if (!read) {
        scan.unreadable.push_back(path);
        return;
      }
      text = *std::move(read);
    }
    event(IndexEvent::Kind::Indexing);
    if (ahead && ahead->facts) {
      facts = std::move(ahead->facts);
      words = std::move(ahead->words);
      scan.trace.parse += ahead->parse_ms;
      checksum = ahead->record ? workspace.cache.keep(path, std::move(ahead->record), ahead->encode_ns)
                               : workspace.cache.record(*facts, text);
    } else {
      const auto parsing = scan.trace.now();
      facts = tarvex_project::loader::analyse(path, text);
      scan.trace.add(&ScanTrace::parse, parsing);
      checksum = workspace.cache.record(*facts, text);
    }
  }
  if (!words && !undecoded) words = facts->words;
  note_checksum(workspace, scan, facts->path, checksum);

  // Most files include nothing, which a file without an entry tells as well.
  includes::keep_or_drop_entry(scan.includes, path, ahead ? std::move(ahead->includes) : includes::scan(text));
  if (words) scan.words.insert_or_assign(scan.words.end(), path, std::move(*words));
  scan.facts.push_back(std::move(*facts));
  scan.facts_at.push_back(position);
}

// A file whose step ran out of memory is left out as an unreadable one is, and said so: what the step had put into
// the scan for it is taken out again. Its analysis on a worker fails the same way, as the step takes it.
void step_file_or_leave_out(Workspace& workspace, Scan& scan, Watcher watcher) {
  const std::uint32_t position = scan.position;
  const std::size_t facts = scan.facts.size();
  const std::size_t facts_at = scan.facts_at.size();
  try {
    step_file(workspace, scan, watcher);
  } catch (const std::bad_alloc&) {
    const base::Path& path = scan.work_list[position];
    scan.position = position + 1;
    scan.facts.erase(scan.facts.begin() + static_cast<std::ptrdiff_t>(facts), scan.facts.end());
    scan.facts_at.erase(scan.facts_at.begin() + static_cast<std::ptrdiff_t>(facts_at), scan.facts_at.end());
    scan.words.erase(path);
    scan.includes.erase(path);
    scan.undecoded.erase(path);
    scan.record_checksums.erase(path);
    scan.unreadable.push_back(path);
    scan.problems.push_back(path.display() + ": out of memory; not indexed");
  }
}

using Included = std::vector<std::pair<base::Path, std::vector<includes::Include>>>;

// The unit, member and macro names whose candidates absorbing these facts into the index may change: what the
// files declared before, where that differs, and what they declare now.
candidates::NameDelta names_changed_by(const WorkspaceIndex& index, const std::vector<FileFacts>& facts) {
  candidates::NameDelta changed;
  for (const FileFacts& each : facts) {
    const FileFacts* before = index.facts_for(each.path);
    if (before && before->declares_the_same(each)) continue;
    if (before) changed.add(*before);
    changed.add(each);
  }
  return changed;
}

// The words that the scan found for these files.
std::vector<std::pair<base::Path, Candidates::Words>> words_of(const Scan& scan, const std::vector<FileFacts>& facts) {
  std::vector<std::pair<base::Path, Candidates::Words>> words;
  for (const FileFacts& each : facts) {
    if (const auto found = scan.words.find(each.path); found != scan.words.end()) words.emplace_back(*found);
  }
  return words;
}

// The checksums of the records of these files, in their order; none when one of them has none.
std::optional<std::vector<std::uint64_t>> checksums_of(const Scan& scan, std::span<const FileFacts* const> records) {
  std::vector<std::uint64_t> checksums;
  checksums.reserve(records.size());
  base::InOrder<const decltype(scan.record_checksums)> in_order;
  for (const FileFacts* facts : records) {
    const auto found = in_order.find(scan.record_checksums, facts->path);
    if (found == scan.record_checksums.end()) return std::nullopt;
    checksums.push_back(found->second);
  }
  return checksums;
}

// What a start from the cache takes from the index image: the index, and the completion store, read ahead with the
// image when the image read ahead is the one that fits, else read by a worker from its own copy of the store's part
// while the pool reads the index.
struct FromImage {
  tarvex_project::loader::Matched matched;
  std::optional<Candidates> store;
  base::Pool::Task<std::optional<Candidates>> candidates;
};

// A start from the cache into an empty workspace: the index of exactly the records the scan found, which it puts in
// index order, as their image resolved it, without building its tables or decoding a record. None, the scan's
// records left as they were, when no image fits.
std::optional<FromImage> index_of_image(Workspace& workspace, Scan& scan) {
  std::optional<Workspace::ImageReadAhead> ahead = workspace.take_image_ahead(workspace.cache.dir());
  if (!workspace.cache.enabled() || workspace.index().path_count() != 0) return std::nullopt;
  std::vector<FileFacts>& records = scan.facts;
  // The newest facts of a path count, as absorbing has it. A scan mostly takes its files in index order, one fact
  // each, and then they are in order already.
  if (!vlog_semantic::workspace::in_index_order(records, &FileFacts::path)) {
    std::ranges::reverse(records);
    vlog_semantic::workspace::index_order(records, &FileFacts::path);
  }
  std::vector<const FileFacts*> in_order;
  for (const FileFacts& facts : records) in_order.push_back(&facts);
  const std::optional<std::vector<std::uint64_t>> checksums = checksums_of(scan, in_order);
  if (!checksums) return std::nullopt;
  base::Pool& pool = workspace.scan_pool();
  // Each digest is made apart from the others, so the pool makes them in shares of the records.
  const auto held = [&] {
    using vlog_semantic::workspace::HeldFacts;
    std::vector<std::shared_ptr<const HeldFacts>> digests(records.size());
    constexpr std::size_t Share = 128;
    pool.for_each((records.size() + Share - 1) / Share, [&](std::size_t share) {
      base::InOrder<const decltype(scan.undecoded)> undecoded;
      const std::size_t end = std::min(records.size(), (share + 1) * Share);
      for (std::size_t at = share * Share; at < end; ++at) {
        const FileFacts& facts = records[at];
        const auto record = undecoded.find(scan.undecoded, facts.path);
        digests[at] = record == scan.undecoded.end()
                          ? HeldFacts::of(facts)
                          : HeldFacts::of_record(facts.path, record->second.block, record->second.text);
      }
    });
    return digests;
  };
  const std::string_view names[] = {tarvex_project::IndexImageName};
  // The match takes the image read ahead exactly when it was written for these records; any other image it reads
  // afresh, and its store with it.
  std::optional<Candidates> store;
  std::optional<tarvex_project::loader::ImageAhead> image_ahead;
  if (ahead) {
    if (ahead->image.name == names[0] && ahead->image.image.written_for(*checksums)) store = std::move(ahead->store);
    image_ahead = std::move(ahead->image);
  }
  base::Pool::Task<std::optional<Candidates>> candidates;
  const auto read_candidates = [&](const tarvex_project::IndexImage& image) {
    if (store) return;
    candidates = pool.submit(
        [part = std::string(image.parts[CandidateStore]), pool = &pool] { return Candidates::from_image(part, pool); });
  };
  std::optional<tarvex_project::loader::Matched> matched = tarvex_project::loader::match_image(
      std::move(image_ahead), *workspace.cache.dir(), names, *checksums, ImageParts, held, &pool, read_candidates);
  if (!matched) return std::nullopt;
  return FromImage{.matched = *std::move(matched), .store = std::move(store), .candidates = std::move(candidates)};
}

// False when the image's store cannot be read.
bool adopt_candidates(Workspace& workspace, FromImage& image) {
  std::optional<Candidates> candidates = image.store ? std::move(image.store) : image.candidates.take();
  if (!candidates) return false;
  workspace.candidates = *std::move(candidates);
  return true;
}

// The checksums of the records that the index the scan built is made of, in index order, when an image of it is
// worth writing: each of its files is a record of the cache and nothing but the scan changed the index.
std::optional<std::vector<std::uint64_t>> image_checksums(const Workspace& workspace, const Scan& scan) {
  if (!workspace.cache.enabled() || scan.index_edits != workspace.index_edits()) return std::nullopt;
  return checksums_of(scan, workspace.index().live_records());
}

// The words of every file of a whole scan, counted, with their part of the store's image when there is a cache to
// keep it.
struct CountedWords {
  Candidates store;
  std::optional<std::string> image;
};

// What the end of a whole scan makes once the index holds the scan's files. Each part reads what the others leave
// alone and the index, which none of them changes, so they are made side by side; the image's parts are encoded
// where what they encode is made.
enum class FinishPart : std::size_t { Compaction, Candidates, Resolution };
constexpr std::size_t FinishParts = 3;

// Every file the scan did not index leaves the project; the candidates and the include graph are built afresh.
void finish_whole_scan(Workspace& workspace, Scan& scan, std::vector<base::Path> kept) {
  WorkspaceIndex& index = workspace.index();
  ScanTrace& trace = scan.trace;
  auto from = trace.now();
  std::vector<base::Path> removed;
  if (const auto live = index.live_records(); !live.empty()) {
    const std::set<base::Path> keep(kept.begin(), kept.end());
    for (const FileFacts* facts : live) {
      if (!keep.contains(facts->path)) removed.push_back(facts->path);
    }
  }
  trace.add(&ScanTrace::gone, from);
  base::Pool& pool = workspace.scan_pool();
  // The include graph needs nothing but the scan's directives and the disk, so it is made from here on, beside the
  // rest of the finish, and the directives are put in the files' order there too.
  base::Pool::Task<IncludeGraph> including = pool.submit([dirs = std::move(scan.include_dirs), known = std::move(kept),
                                                          found = std::move(scan.includes), &pool, &trace]() mutable {
    const auto began = trace.now();
    IncludeGraph graph;
    graph.absorb_includes(std::move(dirs), known, included(known, std::move(found)), &pool);
    trace.add(&ScanTrace::includes, began);
    return graph;
  });
  // Taking the index from the image only reads the cache, so the compaction's looks at its paths are made meanwhile;
  // what comes after it may record into the cache, and so waits for them.
  base::Pool::Task<tarvex_project::IndexCache::Looks> looking;
  if (removed.empty() && !workspace.store_pending()) {
    looking = pool.submit([&cache = std::as_const(workspace.cache), &pool] { return cache.look_at_paths(&pool); });
  }
  std::optional<tarvex_project::IndexCache::Looks> looks;
  from = trace.now();
  std::optional<FromImage> matched = removed.empty() ? index_of_image(workspace, scan) : std::nullopt;
  if (!matched && looking.valid()) looks = looking.take();
  const bool adopted_index = matched.has_value();
  if (matched) {
    workspace.adopt_index(std::move(matched->matched.index));
    scan.facts.clear();
  }
  // What the scan published is in the candidates already: with no file leaving, folding in the rest gives the store
  // that building it afresh would.
  const bool fold_the_rest = scan.published && removed.empty() && !adopted_index;
  std::optional<candidates::NameDelta> changed;
  std::vector<std::pair<base::Path, Candidates::Words>> rest;
  base::Pool::Task<CountedWords> counting;
  // While the words are still being counted, the index's unit and macro tables are made apart from them, beside the
  // resolving of the index's references, and joined to them once both are made.
  Candidates tables;
  if (!adopted_index) {
    decode_held(workspace, scan);
    if (fold_the_rest) {
      changed = names_changed_by(index, scan.facts);
      rest = words_of(scan, scan.facts);
    } else if (scan.undecoded.empty()) {
      // Every file's words are in hand, and counting them and writing their part of the store's image need no
      // index: both are done while it takes the files.
      counting = pool.submit([words = std::move(scan.words), imaged = workspace.cache.enabled(), &pool]() mutable {
        CountedWords counted{.store = Candidates::of_words(std::move(words), &pool)};
        if (imaged) counted.image = counted.store.words_image(&pool);
        return counted;
      });
    }
    if (counting.valid()) {
      workspace.absorb(std::move(scan.facts), removed,
                       [&](const WorkspaceIndex& built) { tables.take_index_tables(built, &pool); });
    } else {
      workspace.absorb(std::move(scan.facts), removed);
    }
  }
  workspace.forget_canonical_index();
  trace.add(&ScanTrace::absorb, from);

  // A cache that no step needed is still as the last scan left it.
  const bool stored = !workspace.store_pending();
  from = trace.now();
  const bool adopted_candidates = adopted_index && adopt_candidates(workspace, *matched);
  if (!fold_the_rest && !adopted_candidates) {
    // The index holds the digests that the scan did not decode.
    for (const auto& [path, record] : std::exchange(scan.undecoded, {})) {
      if (const FileFacts* facts = index.facts_for(path)) scan.words.try_emplace(path, facts->words);
    }
  }
  trace.add(&ScanTrace::candidates, from);
  std::optional<std::vector<std::uint64_t>> checksums =
      stored && !adopted_candidates ? image_checksums(workspace, scan) : std::nullopt;
  std::optional<std::string> resolution;
  std::string candidates_image;
  if (looking.valid()) looks = looking.take();
  pool.for_each(FinishParts, [&](std::size_t part) {
    const auto began = trace.now();
    switch (static_cast<FinishPart>(part)) {
      case FinishPart::Compaction:
        if (stored && looks) {
          workspace.cache.compact(*std::move(looks), &pool);
        } else if (stored) {
          workspace.cache.compact(&pool);
        }
        break;
      case FinishPart::Candidates:
        if (fold_the_rest) {
          workspace.candidates.absorb(index, std::move(rest), *changed);
          workspace.candidates.keep_words_of(scan.words);
        } else if (counting.valid()) {
          if (checksums) candidates_image = tables.image_with_words({});
          break;
        } else if (!adopted_candidates) {
          workspace.candidates = Candidates::from_words(index, std::move(scan.words), &pool);
        }
        trace.add(&ScanTrace::candidates, began);
        if (checksums) candidates_image = workspace.candidates.image(&pool);
        break;
      case FinishPart::Resolution:
        if (checksums) resolution = std::as_const(workspace).index().resolution(&pool);
        break;
    }
  });
  workspace.includes = including.take();
  if (counting.valid()) {
    CountedWords counted = counting.take();
    tables.take_words(std::move(counted.store));
    workspace.candidates = std::move(tables);
    if (checksums) candidates_image += counted.image ? *counted.image : workspace.candidates.words_image(&pool);
  }
  if (checksums && resolution) {
    workspace.write_index_image(*std::move(checksums), *std::move(resolution), std::move(candidates_image));
  }
}

// Only the dropped files leave; the new ones join the candidates and the include graph.
void finish_widening(Workspace& workspace, Scan& scan, const std::set<base::Path>& unreadable, Included pairs) {
  WorkspaceIndex& index = workspace.index();
  ScanTrace& trace = scan.trace;
  auto from = trace.now();
  decode_held(workspace, scan);
  workspace.absorb(std::move(scan.facts), scan.dropped);
  workspace.forget_canonical_index();
  trace.add(&ScanTrace::absorb, from);
  from = trace.now();
  std::vector<base::Path> known;
  for (const base::Path& path : scan.scope) {
    if (!unreadable.contains(path)) known.push_back(path);
  }
  if (!scan.dropped.empty()) {
    workspace.candidates.take_index_tables(index);
    for (const base::Path& path : scan.dropped) workspace.candidates.set_words(path, {});
    workspace.includes.remove_files(scan.dropped, known);
  }
  std::vector<std::pair<base::Path, Candidates::Words>> words(std::make_move_iterator(scan.words.begin()),
                                                              std::make_move_iterator(scan.words.end()));
  workspace.candidates.absorb(index, std::move(words));
  trace.add(&ScanTrace::candidates, from);
  from = trace.now();
  workspace.includes.absorb_includes(std::move(scan.include_dirs), known, std::move(pairs), &workspace.scan_pool());
  trace.add(&ScanTrace::includes, from);
}

struct EarlyStart {
  Sources sources;
  PendingDiscovery pending;
};

// Whether a link in a directory between the root and `directory` leads to `directory` or a directory above it and
// sorts before it: a walk of the root would then reach the neighbourhood under the link's spelling first.
bool shadowed(const base::Path& root, const base::Path& directory) {
  std::vector<std::pair<base::Path, base::Path>> identities;  // canonical path, spelling
  for (std::optional<base::Path> at = directory; at && *at != root; at = at->parent()) {
    if (auto canonical = base::os::canonical(*at)) identities.emplace_back(*std::move(canonical), *at);
  }
  for (std::optional<base::Path> at = directory.parent(); at; at = at->parent()) {
    if (const auto listing = base::os::list_directory(*at)) {
      for (const std::string& name : listing->names) {
        const base::Path entry = at->join(base::Path(name));
        const auto own = base::os::link_metadata(entry);
        if (!own || own->kind != base::os::FileKind::Link) continue;
        const auto target = base::os::canonical(entry);
        if (!target) continue;
        for (const auto& [canonical, spelling] : identities) {
          if (canonical == *target && entry < spelling) return true;
        }
      }
    }
    if (*at == root) break;
  }
  return false;
}

// The first scan of a workspace indexes the open files' neighbourhood before the rest of the roots is walked.
// A filelist in force decides the very first scan too, so it takes no early start.
std::optional<EarlyStart> early_start(Workspace& workspace, Watcher notes, ScanTrace& trace) {
  if (workspace.scan_count != 1 || !workspace.settings.scope_is_workspace || workspace.roots.empty() ||
      workspace.filelist_path()) {
    return std::nullopt;
  }
  const std::vector<base::Path> raised = workspace.raised_dirs();
  const auto strictly_below_a_root = [&](const base::Path& directory) {
    return std::ranges::any_of(
        workspace.roots, [&](const base::Path& root) { return directory.starts_with(root) && directory != root; });
  };
  if (raised.empty() || !std::ranges::all_of(raised, strictly_below_a_root)) return std::nullopt;
  for (const base::Path& directory : raised) {
    if (const auto root = deepest_root(workspace.roots, directory); root && shadowed(*root, directory)) {
      return std::nullopt;
    }
  }

  tarvex_core::DirectoryTracker tracker;
  tarvex_core::Discovery discovery;
  std::vector<Found> found;
  std::vector<std::string> problems;
  for (const base::Path& directory : raised) {
    const std::optional<base::Path> root = deepest_root(workspace.roots, directory);
    if (!root) continue;
    auto from = trace.now();
    tarvex_core::WalkOptions options{.excludes = workspace.walk_excludes(discovery, directory), .identities = true};
    trace.add(&ScanTrace::config, from);
    from = trace.now();
    (void)tarvex_core::collect_files_below_tracked(
        *root, directory, std::move(options), tracker,
        [&](tarvex_core::WalkedFile file) {
          found.push_back({.size = file.size, .path = std::move(file.path), .canonical = std::move(file.canonical)});
        },
        [&](const tarvex_core::WalkWarning& warning) { problems.push_back(warning.to_string()); });
    trace.add(&ScanTrace::walk, from);
    ++trace.walk_dirs;
  }
  const auto sorting = trace.now();
  discover::sort_found(found);
  discover::Deduplicated unique = discover::dedup_by_identity(std::move(found));
  trace.add(&ScanTrace::sort, sorting);
  if (unique.files.size() > EarlyStartLimit) return std::nullopt;

  PendingDiscovery pending{.roots = workspace.roots, .tracker = std::move(tracker)};
  for (const Found& file : unique.files) pending.listed.insert(file.path);
  for (const auto& [uri, document] : workspace.documents()) {
    if (is_eligible(document)) pending.listed.insert(*document.path);
  }
  Sources sources = overlay_buffers(workspace, std::move(unique), {}, std::move(problems),
                                    workspace.settings.max_file_size, notes, false, &trace);
  pending.listed.insert(sources.files.begin(), sources.files.end());
  for (const base::Path& path : pending.listed) {
    // The set is in path order, so the first spelling of an identity is its least.
    if (auto canonical = base::os::canonical(path)) pending.identities.try_emplace(*std::move(canonical), path);
  }
  return EarlyStart{std::move(sources), std::move(pending)};
}

}  // namespace

bool discover_the_rest(Workspace& workspace, Scan& scan, Watcher watcher, std::size_t budget) {
  if (!scan.pending) return false;
  PendingDiscovery& pending = *scan.pending;
  const auto from = ScanTrace::Clock::now();
  if (!pending.walk) {
    tarvex_core::Discovery discovery;
    std::vector<Walking::Directory> directories;
    for (const base::Path& root : pending.roots)
      directories.push_back({root, workspace.walk_excludes(discovery, root)});
    pending.walk.emplace(std::move(directories), std::move(pending.tracker), workspace.settings.max_file_size);
  }
  const std::size_t begun = pending.walk->directories_begun();
  const bool finished = pending.walk->step(budget);
  scan.trace.walk_dirs += pending.walk->directories_begun() - begun;
  if (!finished) {
    scan.trace.add(&ScanTrace::discovery, from);
    scan.trace.slice_took(from);
    return true;
  }
  Walking::Outcome outcome = std::move(*pending.walk).finish();

  std::map<base::Path, base::Path> documents;  // canonical path to the least document spelling
  for (const auto& [uri, document] : workspace.documents()) {
    if (!is_eligible(document)) continue;
    const auto canonical = base::os::canonical(*document.path);
    if (!canonical) continue;
    const auto [entry, fresh] = documents.try_emplace(*canonical, *document.path);
    if (!fresh && *document.path < entry->second) entry->second = *document.path;
  }
  bool conflict = outcome.tracker.respelled();
  const std::uint64_t cap = workspace.settings.max_file_size;
  std::vector<base::Path> fresh;
  const auto capping = scan.trace.now();
  for (Found& file : outcome.found.files) {
    const std::optional<base::Path> canonical = file.canonical ? file.canonical : base::os::canonical(file.path);
    if (canonical) {
      if (const auto listed = pending.identities.find(*canonical); listed != pending.identities.end()) {
        if (file.path < listed->second) conflict = true;
        continue;
      }
      const auto [known, added] = scan.identities.try_emplace(*canonical, file.path);
      if (!added && file.path < known->second) known->second = file.path;
      if (const auto open = documents.find(*canonical); open != documents.end()) {
        if (file.path < open->second) conflict = true;
        continue;
      }
    }
    if (pending.listed.contains(file.path)) continue;
    if (cap != 0) {
      std::optional<std::uint64_t> size = file.size;
      if (!size) {
        ++scan.trace.stats;
        if (const auto metadata = base::os::metadata(file.path)) size = metadata->size;
      }
      if (size && *size > cap) {
        watcher({.kind = IndexEvent::Kind::Skipped, .position = *size, .count = cap, .path = file.path});
        ++scan.skipped;
        continue;
      }
    }
    fresh.push_back(std::move(file.path));
  }
  scan.trace.add(&ScanTrace::cap, capping);
  if (conflict) {
    // The early start listed a spelling that a walk in order would not keep: a rescan puts it right.
    ++scan.trace.conflict;
    ++scan.trace.rescan_requested;
  }
  scan.scope.insert(scan.scope.end(), fresh.begin(), fresh.end());
  std::ranges::sort(scan.scope);
  scan.scope.erase(std::ranges::unique(scan.scope).begin(), scan.scope.end());
  scan.work_list.insert(scan.work_list.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
  scan.problems.insert(scan.problems.end(), outcome.problems.begin(), outcome.problems.end());
  if (scan.trace.tracing) {
    scan.trace.files = scan.work_list.size();
    scan.trace.work_bytes = 0;
    for (const auto& [path, text] : scan.texts) scan.trace.work_bytes += text.size();
    scan.trace.skipped = scan.skipped;
  }
  scan.trace.add(&ScanTrace::discovery, from);
  scan.trace.slice_took(from);
  scan.pending.reset();
  return true;
}

discover::Deduplicated walked_files(const Workspace& workspace, const std::vector<base::Path>& directories,
                                    std::vector<std::string>& problems, ScanTrace* trace) {
  ScanTrace unused;
  ScanTrace& into = trace ? *trace : unused;
  tarvex_core::DirectoryTracker tracker;
  tarvex_core::Discovery discovery;
  std::vector<Walking::Directory> pending;
  auto from = into.now();
  for (const base::Path& directory : directories) {
    pending.push_back({directory, workspace.walk_excludes(discovery, directory)});
  }
  into.add(&ScanTrace::config, from);
  from = into.now();
  Walking walking(std::move(pending), std::move(tracker), workspace.settings.max_file_size);
  while (!walking.step(std::numeric_limits<std::size_t>::max())) {
  }
  into.walk_dirs += walking.directories_begun();
  into.add(&ScanTrace::walk, from);
  from = into.now();
  Walking::Outcome outcome = std::move(walking).finish();
  into.add(&ScanTrace::sort, from);
  problems.insert(problems.end(), outcome.problems.begin(), outcome.problems.end());
  return std::move(outcome.found);
}

std::vector<std::pair<base::Path, std::vector<includes::Include>>> included(
    std::span<const base::Path> paths, std::map<base::Path, std::vector<includes::Include>> found) {
  std::vector<std::pair<base::Path, std::vector<includes::Include>>> pairs;
  pairs.reserve(paths.size());
  base::InOrder<decltype(found)> in_order;
  for (const base::Path& path : paths) {
    const auto entry = in_order.find(found, path);
    pairs.emplace_back(path, entry == found.end() ? std::vector<includes::Include>() : std::move(entry->second));
  }
  return pairs;
}

std::pair<std::vector<base::Path>, std::uint32_t> open_first(const Workspace& workspace,
                                                             std::vector<base::Path> files) {
  std::set<base::Path> open;
  for (const auto& [uri, document] : workspace.documents()) {
    if (document.path) open.insert(*document.path);
  }
  const std::vector<base::Path> raised = workspace.raised_dirs();
  vlog_semantic::workspace::index_order(files);
  // With nothing open every file ranks last, and the list stays in path order.
  if (open.empty() && raised.empty()) return {std::move(files), 0};
  const auto rank = [&](const base::Path& file) {
    if (open.contains(file)) return 0;
    const bool near =
        std::ranges::any_of(raised, [&](const base::Path& directory) { return file.starts_with(directory); });
    return near ? 1 : 2;
  };
  std::vector<std::pair<int, base::Path>> ranked;
  ranked.reserve(files.size());
  for (base::Path& file : files) ranked.emplace_back(rank(file), std::move(file));
  std::ranges::stable_sort(ranked, {}, &std::pair<int, base::Path>::first);
  std::pair<std::vector<base::Path>, std::uint32_t> result;
  for (auto& [level, file] : ranked) {
    if (level < 2) ++result.second;
    result.first.push_back(std::move(file));
  }
  return result;
}

Sources overlay_buffers(const Workspace& workspace, discover::Deduplicated unique, std::vector<base::Path> include_dirs,
                        std::vector<std::string> problems, std::uint64_t size_cap, Watcher notes, bool texts_only,
                        ScanTrace* trace) {
  ScanTrace unused;
  ScanTrace& into = trace ? *trace : unused;
  auto from = into.now();
  Sources sources{.include_dirs = std::move(include_dirs),
                  .problems = std::move(problems),
                  .identities = std::move(unique.identities)};
  std::uint64_t metadata_queries = 0;
  for (Found& file : unique.files) {
    if (size_cap != 0) {
      std::optional<std::uint64_t> size = file.size;
      if (!size) {
        ++metadata_queries;
        if (const auto metadata = base::os::metadata(file.path)) size = metadata->size;
      }
      if (size && *size > size_cap) {
        notes({.kind = IndexEvent::Kind::Skipped, .position = *size, .count = size_cap, .path = file.path});
        continue;
      }
    }
    if (file.size) sources.sizes.emplace_hint(sources.sizes.end(), file.path, *file.size);
    sources.files.push_back(std::move(file.path));
  }
  into.stats += metadata_queries;
  into.add(&ScanTrace::cap, from);
  from = into.now();

  struct Entry {
    base::Path listed;
    std::optional<base::Path> canonical;
    const Document* document;
  };
  std::vector<Entry> entries;
  for (const auto& [uri, document] : workspace.documents()) {
    if (!is_eligible(document)) continue;
    Entry entry{.listed = *document.path, .canonical = base::os::canonical(*document.path), .document = &document};
    if (entry.canonical) {
      if (const auto known = sources.identities.find(*entry.canonical); known != sources.identities.end()) {
        entry.listed = known->second;
      }
    }
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) return sources;
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
    if (a.listed != b.listed) return a.listed < b.listed;
    const bool a_own = *a.document->path == a.listed, b_own = *b.document->path == b.listed;
    if (a_own != b_own) return a_own;
    return *a.document->path < *b.document->path;
  });
  std::set<base::Path> kept(sources.files.begin(), sources.files.end());
  std::set<base::Path> seen, seen_identities;
  for (const Entry& entry : entries) {
    if (!seen.insert(entry.listed).second) continue;
    if (entry.canonical && !seen_identities.insert(*entry.canonical).second) continue;
    if (kept.insert(entry.listed).second) sources.files.push_back(entry.listed);
    if (!texts_only) {
      const Document& document = *entry.document;
      FileFacts facts = FileFacts::from_analysis(entry.listed, document.tokens, document.source, document.semantics);
      sources.analyzed.words.emplace(entry.listed, facts.words);
      sources.analyzed.facts.emplace(entry.listed, std::move(facts));
    }
    sources.texts.emplace(entry.listed, std::string(entry.document->text()));
  }
  into.add(&ScanTrace::buffers, from);
  return sources;
}

Sources collect_sources(const Workspace& workspace, Watcher notes, bool texts_only, ScanTrace* trace) {
  std::vector<std::string> problems;
  discover::Deduplicated files;
  std::vector<base::Path> include_dirs;
  if (const std::optional<base::Path> filelist_path = workspace.filelist_path()) {
    const auto from = trace ? trace->now() : std::nullopt;
    auto filelist = tarvex_core::read_filelist(*filelist_path);
    if (trace) trace->add(&ScanTrace::filelist, from);
    if (!filelist) {
      files = default_files(workspace, problems, trace);
      problems.insert(problems.begin(), filelist.error() + " — indexing the workspace instead");
    } else {
      std::vector<Found> listed;
      for (const base::Path& file : filelist->files) listed.push_back(Found::of(file.normalize()));
      files = discover::dedup_by_identity(std::move(listed));
      for (const base::Path& directory : filelist->include_dirs) include_dirs.push_back(directory.normalize());
      problems = std::move(filelist->warnings);
    }
  } else {
    files = default_files(workspace, problems, trace);
  }
  return overlay_buffers(workspace, std::move(files), std::move(include_dirs), std::move(problems),
                         workspace.settings.max_file_size, notes, texts_only, trace);
}

Scan begin_scan(Workspace& workspace, Watcher watcher, bool tracing) {
  const auto step_start = ScanTrace::Clock::now();
  // The steps may read and write the cache's files.
  workspace.finish_image_write();
  workspace.absorbed.clear();
  if (workspace.scan_count != std::numeric_limits<std::uint32_t>::max()) ++workspace.scan_count;
  ScanTrace trace = ScanTrace::make("whole", workspace.scan_count, tracing);
  workspace.forget_views();
  const auto discovering = trace.now();
  Notes notes{watcher};
  if (auto early = early_start(workspace, std::ref(notes), trace)) {
    trace.add(&ScanTrace::discovery, discovering);
    Scan scan = land_scope(workspace, std::move(trace), std::move(early->sources), std::move(early->pending),
                           notes.skipped, workspace.scan_count);
    scan.trace.slice_took(step_start);
    return scan;
  }
  if (const auto directories = directories_to_walk(workspace)) {
    std::vector<Walking::Directory> pending = walk_roots(workspace, *directories);
    trace.add(&ScanTrace::config, discovering);
    trace.add(&ScanTrace::discovery, discovering);
    Scan scan{.number = workspace.scan_count, .trace = std::move(trace)};
    workspace.read_store_ahead();
    const auto walking = ScanTrace::Clock::now();
    FilesInHand in_hand;
    if (auto walked = workspace.take_walk_ahead(pending, in_hand)) {
      scan.trace.walk_dirs += walked->second;
      scan.trace.add(&ScanTrace::walk, walking);
      land_walk(workspace, scan, std::move(walked->first), watcher, walking);
      scan.ahead = std::move(in_hand);
      scan.trace.slice_took(step_start);
      return scan;
    }
    scan.walking.emplace(std::move(pending), tarvex_core::DirectoryTracker(), workspace.settings.max_file_size);
    walk_a_slice(workspace, scan, watcher, step_start);
    return scan;
  }
  Sources sources = collect_sources(workspace, std::ref(notes), false, &trace);
  trace.add(&ScanTrace::discovery, discovering);
  Scan scan =
      land_scope(workspace, std::move(trace), std::move(sources), std::nullopt, notes.skipped, workspace.scan_count);
  scan.trace.slice_took(step_start);
  return scan;
}

base::Pool& Workspace::scan_pool() {
  if (!scan_pool_) scan_pool_ = std::make_shared<base::Pool>(scan_threads.value_or(0));
  return *scan_pool_;
}

// How many windows of files with a cached record a start reads ahead while it waits.
constexpr std::size_t CachedWindows = 8;

void FilesAhead::walked(const std::vector<discover::Found>& files) {
  std::unique_lock lock(mutex_);
  std::vector<base::Path>& listed = files_.emplace();
  listed.reserve(files.size());
  for (const discover::Found& file : files) listed.push_back(file.path);
  if (hashes_) hand_over(lock);
}

void FilesAhead::cached(std::map<base::Path, std::uint64_t> hashes) {
  std::unique_lock lock(mutex_);
  hashes_ = std::move(hashes);
  if (files_) hand_over(lock);
}

FilesInHand FilesAhead::take() {
  const std::scoped_lock lock(mutex_);
  closed_ = true;
  return std::exchange(handed_, {});
}

void FilesAhead::hand_over(std::unique_lock<std::mutex>& lock) {
  if (closed_) return;
  const std::vector<base::Path> files = *std::move(files_);
  const std::map<base::Path, std::uint64_t> hashes = *std::move(hashes_);
  lock.unlock();
  // In the order the steps take them when nothing is open, which is the walk's: all of them are handed over at once,
  // so no size puts one before another.
  std::vector<ToRead> handed;
  base::InOrder<const std::map<base::Path, std::uint64_t>> hashed;
  std::size_t analysed = 0;
  for (const base::Path& file : files) {
    ToRead read{.path = &file};
    if (const auto hash = hashed.find(hashes, file); hash != hashes.end()) read.cached_hash = hash->second;
    // A record may be stale, but most are not: what the pool makes of a file whose record is current is small.
    if ((!read.cached_hash && ++analysed > window_) || handed.size() == CachedWindows * window_) break;
    handed.push_back(read);
  }
  FilesInHand tasks;
  read_on_pool(pool_, handed, true, false, tasks);
  lock.lock();
  if (closed_) return;  // the tasks go, and with them what they have not begun
  handed_ = std::move(tasks);
}

void Workspace::walk_ahead() {
  forget_walk_ahead();
  if (scan_count != 0 || !documents_.empty() || !opened.empty() || scan_pool().threads() == 1) return;
  const std::optional<std::vector<base::Path>> directories = directories_to_walk(*this);
  if (!directories) return;
  walk_ahead_of_ = walk_roots(*this, *directories);
  walk_ahead_cap_ = settings.max_file_size;
  base::Pool& pool = scan_pool();
  files_ahead_ = std::make_shared<FilesAhead>(pool, read_ahead_window.value_or(32 * pool.threads()));
  walk_ahead_ = pool.submit([directories = walk_ahead_of_, cap = walk_ahead_cap_, files = files_ahead_] {
    std::pair<Walking::Outcome, std::size_t> walked = Walking::whole(directories, cap);
    files->walked(walked.first.found.files);
    return walked;
  });
}

void Workspace::forget_walk_ahead() {
  walk_ahead_ = {};
  if (files_ahead_) files_ahead_->forget();
  files_ahead_.reset();
}

std::optional<std::pair<Walking::Outcome, std::size_t>> Workspace::take_walk_ahead(
    const std::vector<Walking::Directory>& directories, FilesInHand& in_hand) {
  base::Pool::Task<std::pair<Walking::Outcome, std::size_t>> walk = std::exchange(walk_ahead_, {});
  std::shared_ptr<FilesAhead> files = std::exchange(files_ahead_, {});
  if (!walk.valid() || directories != walk_ahead_of_ || settings.max_file_size != walk_ahead_cap_) {
    if (files) files->forget();
    return std::nullopt;
  }
  std::pair<Walking::Outcome, std::size_t> walked = walk.take();
  if (files) in_hand = files->take();
  return walked;
}

bool scan_step(Workspace& workspace, Scan& scan, Watcher watcher) {
  if (scan.walking) {
    walk_a_slice(workspace, scan, watcher, ScanTrace::Clock::now());
    return true;
  }
  if (scan.position == scan.work_list.size()) {
    return discover_the_rest(workspace, scan, watcher, workspace.walk_budget.value_or(DefaultWalkBudget));
  }
  step_file_or_leave_out(workspace, scan, watcher);
  return true;
}

void note_checksum(const Workspace& workspace, Scan& scan, const base::Path& path,
                   std::optional<std::uint64_t> checksum) {
  if (!scan.index_edits) scan.index_edits = workspace.index_edits();
  if (checksum) {
    scan.record_checksums.insert_or_assign(scan.record_checksums.end(), path, *checksum);
  } else {
    scan.record_checksums.erase(path);
  }
}

void decode_held(Workspace& workspace, Scan& scan) {
  if (scan.undecoded.empty()) return;
  struct Held {
    FileFacts* facts;
    std::map<base::Path, tarvex_project::index_cache::Record>::iterator record;
    std::optional<FileFacts> decoded;
    std::uint64_t ns = 0;
  };
  std::vector<Held> held;
  std::set<base::Path> claimed;
  for (FileFacts& facts : scan.facts) {
    const auto record = scan.undecoded.find(facts.path);
    if (record != scan.undecoded.end() && claimed.insert(facts.path).second) held.push_back({&facts, record});
  }
  // Each record decodes by itself; what the cache counts of it, and a file that has to be analysed after all, are
  // the server's, in the order of the files.
  workspace.scan_pool().for_each(held.size(), [&](std::size_t at) {
    const auto from = ScanTrace::Clock::now();
    held[at].decoded = tarvex_project::loader::decode(held[at].facts->path, held[at].record->second.text);
    held[at].ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ScanTrace::Clock::now() - from).count();
  });
  for (Held& each : held) {
    FileFacts& facts = *each.facts;
    workspace.cache.count_decoded(each.record->second.text, each.decoded.has_value(), each.ns);
    if (each.decoded) {
      facts = *std::move(each.decoded);
    } else if (const auto text = base::os::read_text(facts.path)) {
      facts = tarvex_project::loader::analyse(facts.path, *text);
      note_checksum(workspace, scan, facts.path, workspace.cache.record(facts, *text));
      scan.includes.insert_or_assign(facts.path, includes::scan(*text));
    }
    scan.words.try_emplace(facts.path, facts.words);
    scan.undecoded.erase(each.record);
  }
}

void publish_partial(Workspace& workspace, Scan& scan) {
  if (scan.facts.empty()) return;
  decode_held(workspace, scan);
  ScanTrace& trace = scan.trace;
  std::vector<FileFacts> facts = std::exchange(scan.facts, {});
  scan.facts_at.clear();
  scan.published = true;
  // The finish builds the include graph from all that the scan found and keeps only the words it found last, so
  // these are copies.
  std::vector<std::pair<base::Path, Candidates::Words>> words = words_of(scan, facts);
  Included pairs;
  for (const FileFacts& each : facts) {
    if (const auto found = scan.includes.find(each.path); found != scan.includes.end() && !found->second.empty())
      pairs.emplace_back(*found);
  }
  const std::size_t published = facts.size();
  // Rebuilding the unit and macro tables at each publication would make a scan quadratic; the published files'
  // names, as they were and as they are, are all that can have changed.
  auto from = trace.now();
  const candidates::NameDelta changed = names_changed_by(workspace.index(), facts);
  trace.add(&ScanTrace::publish_candidates, from);

  from = trace.now();
  workspace.absorb(std::move(facts), {});
  workspace.forget_canonical_index();
  trace.add(&ScanTrace::publish_absorb, from);
  from = trace.now();
  workspace.candidates.absorb(workspace.index(), std::move(words), changed);
  trace.add(&ScanTrace::publish_candidates, from);
  from = trace.now();
  std::vector<base::Path> known;
  for (const FileFacts* record : workspace.index().live_records()) known.push_back(record->path);
  workspace.includes.absorb_includes(scan.include_dirs, known, std::move(pairs), &workspace.scan_pool());
  trace.add(&ScanTrace::publish_includes, from);
  from = trace.now();
  for (auto& [uri, document] : workspace.documents()) document.refresh_overlay(workspace.index());
  trace.add(&ScanTrace::publish_overlay, from);

  if (trace.publishes++ == 0 && trace.start) {
    trace.first_publish = milliseconds_between(*trace.start, ScanTrace::Clock::now());
  }
  trace.published += published;
}

std::vector<std::string> finish_scan(Workspace& workspace, Scan&& scan) {
  workspace.absorbed.clear();
  const std::set<base::Path> unreadable(scan.unreadable.begin(), scan.unreadable.end());
  // The scan is done with its work list.
  std::vector<base::Path> kept;
  if (unreadable.empty()) {
    kept = std::move(scan.work_list);
  } else {
    for (const base::Path& path : scan.work_list) {
      if (!unreadable.contains(path)) kept.push_back(path);
    }
  }
  if (scan.widen) {
    finish_widening(workspace, scan, unreadable, included(kept, std::move(scan.includes)));
  } else {
    finish_whole_scan(workspace, scan, std::move(kept));
  }
  const auto refreshing = scan.trace.now();
  for (auto& [uri, document] : workspace.documents()) document.refresh_overlay(workspace.index());
  scan.trace.add(&ScanTrace::overlay, refreshing);
  scan.trace.landed(workspace.documents().size(), workspace.cache, workspace.index(), workspace.candidates,
                    workspace.includes);
  if (scan.trace.tracing) workspace.scan_trace = scan.trace;
  return std::move(scan.problems);
}

}  // namespace tarvex_server::state
