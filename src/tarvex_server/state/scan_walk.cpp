// Landing a scope and walking it: a scan's file set becomes its work list at once, or once a walk done a slice a step
// has found every file; and the walk that the pool may begin while the first scan is awaited.
#include <algorithm>
#include <functional>
#include <utility>

#include "base/os/files.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {

// The parts of the workspace that only scans change.
struct ScanAccess {
  static void choose_store(Workspace& workspace) { workspace.pending_store_ = workspace.cache_directory(); }
};

namespace scan_parts {

std::optional<std::vector<base::Path>> directories_to_walk(const Workspace& workspace) {
  if (workspace.filelist_path()) return std::nullopt;
  if (workspace.settings.scope_is_workspace && !workspace.roots.empty()) return workspace.roots;
  if (workspace.roots.empty() && workspace.settings.scope_depth == 0) return std::nullopt;
  return workspace.scope_dirs();
}

Scan land_scope(Workspace& workspace, ScanTrace trace, Sources sources, std::optional<PendingDiscovery> pending,
                std::uint64_t skipped, std::uint32_t number, std::int64_t began) {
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
  scan.began = began;
  scan.pending = std::move(pending);
  scan.trace = std::move(trace);
  return scan;
}

void land_walk(Workspace& workspace, Scan& scan, Walking::Outcome outcome, Watcher watcher,
               ScanTrace::Clock::time_point from) {
  Notes notes{watcher};
  Sources sources = overlay_buffers(workspace, std::move(outcome.found), {}, std::move(outcome.problems),
                                    outcome.max_size, std::ref(notes), false, &scan.trace);
  scan.trace.add(&ScanTrace::discovery, from);
  scan = land_scope(workspace, std::move(scan.trace), std::move(sources), std::nullopt, notes.skipped, scan.number,
                    scan.began);
  scan.walked_dirs = outcome.tracker.entered();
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

std::vector<Walking::Directory> walk_roots(const Workspace& workspace, const std::vector<base::Path>& directories) {
  tarvex_core::Discovery discovery;
  std::vector<Walking::Directory> roots;
  for (const base::Path& directory : directories) {
    roots.push_back({directory, workspace.walk_excludes(discovery, directory), !workspace.reads_alone(directory)});
  }
  return roots;
}

}  // namespace scan_parts

void Workspace::walk_ahead() {
  forget_walk_ahead();
  if (scan_count != 0 || !documents_.empty() || !opened.empty() || scan_pool().threads() == 1) return;
  const std::optional<std::vector<base::Path>> directories = scan_parts::directories_to_walk(*this);
  if (!directories) return;
  walk_ahead_of_ = scan_parts::walk_roots(*this, *directories);
  walk_ahead_cap_ = settings.max_file_size;
  walk_ahead_began_ = wall_clock_ns();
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

}  // namespace tarvex_server::state
