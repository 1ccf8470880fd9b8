// A scan's course: where a whole scan begins, and which of its parts takes each step.
#include "tarvex_server/state/scan.hpp"

#include <functional>
#include <limits>
#include <utility>

#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {

Scan begin_scan(Workspace& workspace, Watcher watcher, bool tracing) {
  const auto step_start = ScanTrace::Clock::now();
  const std::int64_t began = wall_clock_ns();
  // The steps may read and write the cache's files.
  workspace.finish_image_write();
  workspace.absorbed.clear();
  if (workspace.scan_count != std::numeric_limits<std::uint32_t>::max()) ++workspace.scan_count;
  ScanTrace trace = ScanTrace::make("whole", workspace.scan_count, tracing);
  workspace.forget_views();
  const auto discovering = trace.now();
  scan_parts::Notes notes{watcher};
  if (auto early = scan_parts::early_start(workspace, std::ref(notes), trace)) {
    trace.add(&ScanTrace::discovery, discovering);
    Scan scan = scan_parts::land_scope(workspace, std::move(trace), std::move(early->sources),
                                       std::move(early->pending), notes.skipped, workspace.scan_count, began);
    scan.trace.slice_took(step_start);
    return scan;
  }
  if (const auto directories = scan_parts::directories_to_walk(workspace)) {
    std::vector<Walking::Directory> pending = scan_parts::walk_roots(workspace, *directories);
    trace.add(&ScanTrace::config, discovering);
    trace.add(&ScanTrace::discovery, discovering);
    Scan scan{.number = workspace.scan_count, .began = began, .trace = std::move(trace)};
    workspace.read_store_ahead();
    const auto walking = ScanTrace::Clock::now();
    FilesInHand in_hand;
    if (auto walked = workspace.take_walk_ahead(pending, in_hand)) {
      scan.trace.walk_dirs += walked->second;
      scan.trace.add(&ScanTrace::walk, walking);
      scan_parts::land_walk(workspace, scan, std::move(walked->first), watcher, walking);
      scan.ahead = std::move(in_hand);
      scan.began = workspace.walk_ahead_began();
      scan.trace.slice_took(step_start);
      return scan;
    }
    scan.walking.emplace(std::move(pending), tarvex_core::DirectoryTracker(), workspace.settings.max_file_size);
    scan_parts::walk_a_slice(workspace, scan, watcher, step_start);
    return scan;
  }
  Sources sources = collect_sources(workspace, std::ref(notes), false, &trace);
  trace.add(&ScanTrace::discovery, discovering);
  Scan scan = scan_parts::land_scope(workspace, std::move(trace), std::move(sources), std::nullopt, notes.skipped,
                                     workspace.scan_count, began);
  scan.trace.slice_took(step_start);
  return scan;
}

bool scan_step(Workspace& workspace, Scan& scan, Watcher watcher) {
  if (scan.walking) {
    scan_parts::walk_a_slice(workspace, scan, watcher, ScanTrace::Clock::now());
    return true;
  }
  if (scan.position == scan.work_list.size()) {
    return discover_the_rest(workspace, scan, watcher, workspace.walk_budget.value_or(DefaultWalkBudget));
  }
  scan_parts::step_file_or_leave_out(workspace, scan, watcher);
  return true;
}

}  // namespace tarvex_server::state
