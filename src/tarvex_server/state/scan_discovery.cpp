// Discovery and overlays: the file set of a scope, found at once or after an early start on the open files'
// neighbourhood, with what is too large left out and the open buffers laid over their files.
#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "base/os/files.hpp"
#include "tarvex_core/filelist.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

using discover::Found;

// The file set without a filelist.
discover::Deduplicated default_files(const Workspace& workspace, std::vector<std::string>& problems, ScanTrace* trace) {
  if (workspace.settings.scope_is_workspace && !workspace.roots.empty()) {
    return walked_files(workspace, workspace.roots, problems, trace);
  }
  // A filelist that could not be read leaves the folder scope without directories of its own.
  return scan_parts::found_in(workspace, workspace.raised_dirs(), problems, trace);
}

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

}  // namespace

namespace scan_parts {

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

bool left_out_for_size(const Found& file, std::uint64_t cap, Watcher watcher, std::uint64_t& metadata_queries) {
  const std::optional<std::uint64_t> size = discover::oversize(file, cap, metadata_queries);
  if (size) watcher({.kind = IndexEvent::Kind::Skipped, .position = *size, .count = cap, .path = file.path});
  return size.has_value();
}

std::vector<Overlay> overlays(const Workspace& workspace, ListedAs listed_as) {
  std::vector<Overlay> buffers;
  for (const auto& [uri, document] : workspace.documents()) {
    if (!is_eligible(document)) continue;
    Overlay buffer{.canonical = base::os::canonical(*document.path), .document = &document};
    buffer.listed = listed_as(*document.path, buffer.canonical).value_or(*document.path);
    buffers.push_back(std::move(buffer));
  }
  // Buffers under the scan's spelling first, then by path.
  const auto own = [](const Overlay& buffer) { return buffer.listed == *buffer.document->path; };
  std::ranges::stable_sort(buffers, [&](const Overlay& a, const Overlay& b) {
    if (own(a) != own(b)) return own(a);
    return *a.document->path < *b.document->path;
  });
  std::vector<Overlay> taken;
  std::set<base::Path> seen_listed, seen_identities;
  for (Overlay& buffer : buffers) {
    if (seen_listed.contains(buffer.listed)) continue;
    if (buffer.canonical && !seen_identities.insert(*buffer.canonical).second) continue;
    seen_listed.insert(buffer.listed);
    taken.push_back(std::move(buffer));
  }
  return taken;
}

void take_buffer(const Overlay& overlay, std::map<base::Path, std::string>& texts, Analyzed* analyzed) {
  const Document& document = *overlay.document;
  texts.insert_or_assign(overlay.listed, std::string(document.text()));
  if (!analyzed) return;
  FileFacts facts = FileFacts::from_analysis(overlay.listed, document.tokens, document.source, document.semantics);
  analyzed->words.insert_or_assign(overlay.listed, facts.words);
  analyzed->facts.insert_or_assign(overlay.listed, std::move(facts));
}

discover::Deduplicated found_in(const Workspace& workspace, const std::vector<base::Path>& directories,
                                std::vector<std::string>& problems, ScanTrace* trace,
                                std::vector<base::Path>* entered) {
  if (!workspace.roots.empty() || workspace.settings.scope_depth != 0) {
    return walked_files(workspace, directories, problems, trace, entered);
  }
  const auto from = trace ? trace->now() : std::nullopt;
  discover::Deduplicated siblings = discover::sibling_files(directories);
  if (entered) entered->insert(entered->end(), directories.begin(), directories.end());
  if (trace) {
    trace->add(&ScanTrace::walk, from);
    trace->walk_dirs += directories.size();
  }
  return siblings;
}

}  // namespace scan_parts

bool discover_the_rest(Workspace& workspace, Scan& scan, Watcher watcher, std::size_t budget) {
  if (!scan.pending) return false;
  PendingDiscovery& pending = *scan.pending;
  const auto from = ScanTrace::Clock::now();
  if (!pending.walk) {
    pending.walk.emplace(scan_parts::walk_roots(workspace, pending.roots), std::move(pending.tracker),
                         workspace.settings.max_file_size);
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
  std::ranges::move(outcome.tracker.entered(), std::back_inserter(scan.walked_dirs));

  std::map<base::Path, base::Path> documents;  // canonical path to the least document spelling
  for (const auto& [uri, document] : workspace.documents()) {
    if (!scan_parts::is_eligible(document)) continue;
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
    if (scan_parts::left_out_for_size(file, cap, watcher, scan.trace.stats)) {
      ++scan.skipped;
      continue;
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
                                    std::vector<std::string>& problems, ScanTrace* trace,
                                    std::vector<base::Path>* entered) {
  ScanTrace unused;
  ScanTrace& into = trace ? *trace : unused;
  tarvex_core::DirectoryTracker tracker;
  auto from = into.now();
  std::vector<Walking::Directory> pending = scan_parts::walk_roots(workspace, directories);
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
  if (entered) std::ranges::move(outcome.tracker.entered(), std::back_inserter(*entered));
  return std::move(outcome.found);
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
    if (scan_parts::left_out_for_size(file, size_cap, notes, metadata_queries)) continue;
    if (file.size) sources.sizes.emplace_hint(sources.sizes.end(), file.path, *file.size);
    sources.files.push_back(std::move(file.path));
  }
  into.stats += metadata_queries;
  into.add(&ScanTrace::cap, from);
  from = into.now();

  const std::vector<scan_parts::Overlay> overlays =
      scan_parts::overlays(workspace, [&](const base::Path&, const std::optional<base::Path>& canonical) {
        const auto known = canonical ? sources.identities.find(*canonical) : sources.identities.end();
        return known != sources.identities.end() ? std::optional(known->second) : std::nullopt;
      });
  if (overlays.empty()) return sources;
  std::set<base::Path> kept(sources.files.begin(), sources.files.end());
  for (const scan_parts::Overlay& overlay : overlays) {
    if (kept.insert(overlay.listed).second) sources.files.push_back(overlay.listed);
    scan_parts::take_buffer(overlay, sources.texts, texts_only ? nullptr : &sources.analyzed);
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

}  // namespace tarvex_server::state
