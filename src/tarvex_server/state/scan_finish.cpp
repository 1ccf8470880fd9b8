// The finish: what a scan indexed becomes the workspace's, in part while it runs and wholly at its end, when a whole
// scan replaces the index, the completion store and the include graph and a widening adds to them.
#include <iterator>
#include <set>
#include <utility>

#include "base/in_order.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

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
  std::optional<scan_parts::FromImage> matched =
      removed.empty() ? scan_parts::index_of_image(workspace, scan) : std::nullopt;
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
  const bool adopted_candidates = adopted_index && scan_parts::adopt_candidates(workspace, *matched);
  if (!fold_the_rest && !adopted_candidates) {
    // The index holds the digests that the scan did not decode.
    for (const auto& [path, record] : std::exchange(scan.undecoded, {})) {
      if (const FileFacts* facts = index.facts_for(path)) scan.words.try_emplace(path, facts->words);
    }
  }
  trace.add(&ScanTrace::candidates, from);
  std::optional<std::vector<std::uint64_t>> checksums =
      stored && !adopted_candidates ? scan_parts::image_checksums(workspace, scan) : std::nullopt;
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

}  // namespace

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
