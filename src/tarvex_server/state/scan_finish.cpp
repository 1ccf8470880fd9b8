// The finish: what a scan indexed becomes the workspace's, in part while it runs and wholly at its end, when a whole
// scan replaces the index, the completion store and the include graph and a widening adds to them.
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// How the end of a whole scan comes by its index, chosen once it is known which files leave.
enum class FinishWay : std::uint8_t {
  FromImage,  // none leaves and an image was written for exactly the scan's records: the index is read from it
  Folded,     // none leaves and the scan published some of its files already: the rest joins what it published
  Cold,       // the index absorbs the scan's files, and the completion store is built afresh
};

// How the completion store comes, once the index holds the scan's files.
enum class StoreWay : std::uint8_t {
  FromImage,  // read from the image the index came from
  Folded,     // what the scan did not publish is folded in
  Counted,    // every file's words were counted while the index took the files, and join the index's tables
  Built,      // made from the index and the words: the image's store cannot be read, or some words are not in hand
};

// What the end of a whole scan makes once the index holds the scan's files. Each part reads what the others leave
// alone and the index, which none of them changes, so they are made side by side; the image's parts are encoded
// where what they encode is made.
enum class FinishPart : std::size_t { Compaction, Candidates, Resolution };
constexpr std::size_t FinishParts = 3;

// Every file the scan did not index leaves the project; the candidates and the include graph are built afresh. The
// phases run in the order `run` calls them, and each hands the next what it made.
class WholeFinish {
 public:
  WholeFinish(Workspace& workspace, Scan& scan)
      : workspace_(workspace), scan_(scan), trace_(scan.trace), pool_(workspace.scan_pool()) {}

  void run(std::vector<base::Path> kept) {
    find_leaving(kept);                   // the indexed files the scan did not find
    make_include_graph(std::move(kept));  // begun on the pool, beside the rest
    take_index();                         // chooses the way
    take_store();                         // chooses the store's way
    make_parts();                         // the compaction, the store and the resolution, side by side
    land();                               // the include graph, the counted words and the index image
  }

 private:
  void find_leaving(const std::vector<base::Path>& kept);
  void make_include_graph(std::vector<base::Path> kept);
  void take_index();
  void absorb();
  void take_store();
  void make_parts();
  void make_store(std::optional<ScanTrace::Clock::time_point> began);
  void land();

  Workspace& workspace_;
  Scan& scan_;
  ScanTrace& trace_;
  base::Pool& pool_;
  // A cache that no step needed is still as the last scan left it.
  const bool stored_ = !workspace_.store_pending();
  std::vector<base::Path> removed_;
  FinishWay way_ = FinishWay::Cold;
  StoreWay store_ = StoreWay::Built;
  base::Pool::Task<IncludeGraph> including_;
  base::Pool::Task<tarvex_project::IndexCache::Looks> looking_;
  std::optional<tarvex_project::IndexCache::Looks> looks_;
  std::optional<scan_parts::FromImage> image_;
  // Of a folded finish: the names the rest may change, and its words.
  std::optional<candidates::NameDelta> changed_;
  std::vector<std::pair<base::Path, Candidates::Words>> rest_;
  // Of a counted store: while the words are still being counted, the index's unit and macro tables are made apart
  // from them, beside the resolving of the index's references, and joined to them once both are made.
  base::Pool::Task<CountedWords> counting_;
  Candidates tables_;
  // Of the index image to write, when there is one.
  std::optional<std::vector<std::uint64_t>> checksums_;
  std::optional<std::string> resolution_;
  std::string candidates_image_;
};

void WholeFinish::find_leaving(const std::vector<base::Path>& kept) {
  const auto from = trace_.now();
  if (const auto live = workspace_.index().live_records(); !live.empty()) {
    const std::set<base::Path> keep(kept.begin(), kept.end());
    for (const FileFacts* facts : live) {
      if (!keep.contains(facts->path)) removed_.push_back(facts->path);
    }
  }
  trace_.add(&ScanTrace::gone, from);
}

// The include graph needs nothing but the scan's directives and the disk, so it is made from here on, beside the rest
// of the finish, and the directives are put in the files' order there too.
void WholeFinish::make_include_graph(std::vector<base::Path> kept) {
  including_ = pool_.submit([dirs = std::move(scan_.include_dirs), known = std::move(kept),
                             found = std::move(scan_.includes), &pool = pool_, &trace = trace_]() mutable {
    const auto began = trace.now();
    IncludeGraph graph;
    graph.absorb_includes(std::move(dirs), known, included(known, std::move(found)), &pool);
    trace.add(&ScanTrace::includes, began);
    return graph;
  });
}

void WholeFinish::take_index() {
  // Taking the index from the image only reads the cache, so the compaction's looks at its paths are made meanwhile;
  // what comes after it may record into the cache, and so waits for them.
  if (removed_.empty() && stored_) {
    looking_ =
        pool_.submit([&cache = std::as_const(workspace_.cache), &pool = pool_] { return cache.look_at_paths(&pool); });
  }
  const auto from = trace_.now();
  if (removed_.empty()) image_ = scan_parts::index_of_image(workspace_, scan_);
  way_ = image_ ? FinishWay::FromImage : removed_.empty() && scan_.published ? FinishWay::Folded : FinishWay::Cold;
  if (way_ == FinishWay::FromImage) {
    workspace_.adopt_index(std::move(image_->matched.index));
    scan_.facts.clear();
  } else {
    if (looking_.valid()) looks_ = looking_.take();
    absorb();
  }
  workspace_.forget_canonical_index();
  trace_.add(&ScanTrace::absorb, from);
}

void WholeFinish::absorb() {
  decode_held(workspace_, scan_);
  if (way_ == FinishWay::Folded) {
    // What the scan published is in the candidates already: with no file leaving, folding in the rest gives the store
    // that building it afresh would.
    changed_ = names_changed_by(workspace_.index(), scan_.facts);
    rest_ = words_of(scan_, scan_.facts);
    workspace_.absorb(std::move(scan_.facts), removed_);
  } else if (scan_.undecoded.empty()) {
    // Every file's words are in hand, and counting them and writing their part of the store's image need no index:
    // both are done while it takes the files.
    counting_ =
        pool_.submit([words = std::move(scan_.words), imaged = workspace_.cache.enabled(), &pool = pool_]() mutable {
          CountedWords counted{.store = Candidates::of_words(std::move(words), &pool)};
          if (imaged) counted.image = counted.store.words_image(&pool);
          return counted;
        });
    workspace_.absorb(std::move(scan_.facts), removed_,
                      [&](const WorkspaceIndex& built) { tables_.take_index_tables(built, &pool_); });
  } else {
    workspace_.absorb(std::move(scan_.facts), removed_);
  }
}

void WholeFinish::take_store() {
  const auto from = trace_.now();
  switch (way_) {
    case FinishWay::FromImage:
      store_ = scan_parts::adopt_candidates(workspace_, *image_) ? StoreWay::FromImage : StoreWay::Built;
      break;
    case FinishWay::Folded:
      store_ = StoreWay::Folded;
      break;
    case FinishWay::Cold:
      store_ = counting_.valid() ? StoreWay::Counted : StoreWay::Built;
      break;
  }
  if (store_ == StoreWay::Built) {
    // The index holds the digests that the scan did not decode.
    for (const auto& [path, record] : std::exchange(scan_.undecoded, {})) {
      if (const FileFacts* facts = workspace_.index().facts_for(path)) scan_.words.try_emplace(path, facts->words);
    }
  }
  trace_.add(&ScanTrace::candidates, from);
  if (stored_ && store_ != StoreWay::FromImage) checksums_ = scan_parts::image_checksums(workspace_, scan_);
}

void WholeFinish::make_parts() {
  if (looking_.valid()) looks_ = looking_.take();
  pool_.for_each(FinishParts, [&](std::size_t part) {
    const auto began = trace_.now();
    switch (static_cast<FinishPart>(part)) {
      case FinishPart::Compaction:
        if (stored_ && looks_) {
          workspace_.cache.compact(*std::move(looks_), &pool_);
        } else if (stored_) {
          workspace_.cache.compact(&pool_);
        }
        break;
      case FinishPart::Candidates:
        make_store(began);
        break;
      case FinishPart::Resolution:
        if (checksums_) resolution_ = std::as_const(workspace_).index().resolution(&pool_);
        break;
    }
  });
}

void WholeFinish::make_store(std::optional<ScanTrace::Clock::time_point> began) {
  switch (store_) {
    case StoreWay::FromImage:
      break;
    case StoreWay::Folded:
      workspace_.candidates.absorb(workspace_.index(), std::move(rest_), *changed_);
      workspace_.candidates.keep_words_of(scan_.words);
      break;
    case StoreWay::Counted:
      // The store is whole only once the words are counted; the tables' part of its image is written meanwhile.
      if (checksums_) candidates_image_ = tables_.image_with_words({});
      return;
    case StoreWay::Built:
      workspace_.candidates = Candidates::from_words(workspace_.index(), std::move(scan_.words), &pool_);
      break;
  }
  trace_.add(&ScanTrace::candidates, began);
  if (checksums_) candidates_image_ = workspace_.candidates.image(&pool_);
}

void WholeFinish::land() {
  workspace_.includes = including_.take();
  if (store_ == StoreWay::Counted) {
    CountedWords counted = counting_.take();
    tables_.take_words(std::move(counted.store));
    workspace_.candidates = std::move(tables_);
    if (checksums_) candidates_image_ += counted.image ? *counted.image : workspace_.candidates.words_image(&pool_);
  }
  if (checksums_ && resolution_) {
    workspace_.write_index_image(*std::move(checksums_), *std::move(resolution_), std::move(candidates_image_));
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
  // In the folder scope the start's whole scan may have had no file to read, and so no cache to compact: the records
  // of folders out of this start's scope, which its load left out, leave the file at the first widening instead.
  if (!workspace.store_pending() && workspace.cache.load_counters().outside != 0) {
    workspace.cache.compact(&workspace.scan_pool());
  }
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
    WholeFinish(workspace, scan).run(std::move(kept));
  }
  workspace.folder_times.renew(workspace, std::move(scan.walked_dirs), scan.began,
                               scan.widen ? FolderTimes::Renewal::Added : FolderTimes::Renewal::Whole);
  const auto refreshing = scan.trace.now();
  for (auto& [uri, document] : workspace.documents()) document.refresh_overlay(workspace.index());
  scan.trace.add(&ScanTrace::overlay, refreshing);
  scan.trace.landed(workspace.documents().size(), workspace.cache, workspace.index(), workspace.candidates,
                    workspace.includes);
  if (scan.trace.tracing) workspace.scan_trace = scan.trace;
  return std::move(scan.problems);
}

}  // namespace tarvex_server::state
