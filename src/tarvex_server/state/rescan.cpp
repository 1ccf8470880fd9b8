// Scans that start from the one running or from the index: buffers opened during a scan, and a widened scope.
#include <algorithm>
#include <limits>
#include <set>

#include "base/os/files.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

using scan_parts::is_eligible;
using scan_parts::Overlay;

BufferAnalysis analysis_under(const Document& document, const base::Path& listed) {
  BufferAnalysis analysis{.facts =
                              FileFacts::from_analysis(listed, document.tokens, document.source, document.semantics)};
  analysis.words = analysis.facts.words;
  return analysis;
}

// A buffer of a file that the scan indexed already corrects what the scan found when it says something else.
void correct_indexed(Workspace& workspace, Scan& scan, std::uint32_t place, const Overlay& buffer) {
  const base::Path path = scan.work_list[place];
  const bool was_unreadable = std::erase(scan.unreadable, path) > 0;
  BufferAnalysis analysis = analysis_under(*buffer.document, path);
  decode_held(workspace, scan);
  const auto slot = std::ranges::find(scan.facts_at, place);
  const FileFacts* before =
      slot != scan.facts_at.end() ? &scan.facts[slot - scan.facts_at.begin()] : workspace.index().facts_for(path);
  if (!was_unreadable && before && *before == analysis.facts) return;
  workspace.absorbed.record(path, *buffer.document->path, buffer.canonical);
  workspace.open_store(&scan.trace);
  note_checksum(workspace, scan, path, workspace.cache.record(analysis.facts, buffer.document->text()));
  scan.includes.insert_or_assign(path, includes::scan(buffer.document->text()));
  scan.words.insert_or_assign(path, std::move(analysis.words));
  if (slot != scan.facts_at.end()) {
    scan.facts[slot - scan.facts_at.begin()] = std::move(analysis.facts);
  } else {
    scan.facts.push_back(std::move(analysis.facts));
    scan.facts_at.push_back(place);
  }
}

void reconcile_open_buffers_into(Workspace& workspace, Scan& scan) {
  std::map<base::Path, std::uint32_t> by_path;
  std::map<base::Path, std::uint32_t> by_identity;
  for (std::uint32_t at = 0; at < scan.work_list.size(); ++at) {
    const base::Path& path = scan.work_list[at];
    by_path.insert_or_assign(path, at);
    auto known = scan.canonical_paths.find(path);
    if (known == scan.canonical_paths.end())
      known = scan.canonical_paths.emplace(path, base::os::canonical(path)).first;
    if (known->second) by_identity.try_emplace(*known->second, at);
  }
  std::set<base::Path> in_scope(scan.scope.begin(), scan.scope.end());

  const auto listed_as = [&](const base::Path& path, const std::optional<base::Path>& canonical) {
    if (const auto found = by_path.find(path); found != by_path.end())
      return std::optional(scan.work_list[found->second]);
    if (!canonical) return std::optional<base::Path>();
    if (const auto same = by_identity.find(*canonical); same != by_identity.end()) {
      return std::optional(scan.work_list[same->second]);
    }
    const auto known = scan.identities.find(*canonical);
    return known != scan.identities.end() ? std::optional(known->second) : std::nullopt;
  };
  bool scope_grew = false;
  for (const Overlay& buffer : scan_parts::overlays(workspace, listed_as)) {
    if (const auto place = by_path.find(buffer.listed); place != by_path.end()) {
      if (place->second < scan.position) {
        correct_indexed(workspace, scan, place->second, buffer);
        continue;
      }
    } else {
      scan.work_list.push_back(buffer.listed);
      if (in_scope.insert(buffer.listed).second) {
        scan.scope.push_back(buffer.listed);
        scope_grew = true;
      }
    }
    workspace.absorbed.record(buffer.listed, *buffer.document->path, buffer.canonical);
    scan_parts::take_buffer(buffer, scan.texts, &scan.analyzed);
  }
  if (scope_grew) {
    std::ranges::sort(scan.scope);
    scan.scope.erase(std::ranges::unique(scan.scope).begin(), scan.scope.end());
  }
}

}  // namespace

void open_next(Workspace& workspace, Scan& scan, Watcher watcher) {
  if (scan.walking) return;
  // The work list must be whole before buffers are matched against it.
  discover_the_rest(workspace, scan, watcher, std::numeric_limits<std::size_t>::max());
  if (std::ranges::any_of(workspace.documents(), [](const auto& entry) { return is_eligible(entry.second); })) {
    reconcile_open_buffers_into(workspace, scan);
  }
  std::vector<base::Path> rest(std::make_move_iterator(scan.work_list.begin() + scan.position),
                               std::make_move_iterator(scan.work_list.end()));
  scan.work_list.resize(scan.position);
  scan.ahead_end = scan.position;
  scan.ahead_at.clear();
  auto [ranked, near] = open_first(workspace, std::move(rest));
  scan.work_list.insert(scan.work_list.end(), std::make_move_iterator(ranked.begin()),
                        std::make_move_iterator(ranked.end()));
  scan.near = near != 0 && 2 * static_cast<std::size_t>(near) <= scan.work_list.size() ? scan.position + near : 0;
}

Scan begin_widen(Workspace& workspace, const std::vector<base::Path>& dirs, Watcher watcher, bool tracing) {
  workspace.finish_image_write();
  if (workspace.scan_count != std::numeric_limits<std::uint32_t>::max()) ++workspace.scan_count;
  const std::uint64_t cap = workspace.settings.max_file_size;
  Scan scan{.number = workspace.scan_count,
            .widen = true,
            .began = wall_clock_ns(),
            .trace = ScanTrace::make("widen", workspace.scan_count, tracing)};
  const auto discovering = scan.trace.now();

  std::set<base::Path> indexed;
  std::map<base::Path, base::Path> indexed_by_identity;
  for (const FileFacts* facts : workspace.index().live_records()) {
    indexed.insert(facts->path);
    if (auto canonical = base::os::canonical(facts->path))
      indexed_by_identity.try_emplace(*std::move(canonical), facts->path);
  }
  std::set<base::Path> open_identities;
  for (const auto& [uri, document] : workspace.documents()) {
    if (!is_eligible(document)) continue;
    if (auto canonical = base::os::canonical(*document.path)) open_identities.insert(*std::move(canonical));
  }

  discover::Deduplicated unique = scan_parts::found_in(workspace, dirs, scan.problems, &scan.trace, &scan.walked_dirs);

  std::uint64_t uncounted = 0;  // metadata queries, which a widening does not trace
  std::set<base::Path> to_drop;
  std::vector<base::Path> accepted;
  for (const discover::Found& file : unique.files) {
    if (indexed.contains(file.path)) continue;
    const std::optional<base::Path> canonical = file.canonical ? file.canonical : base::os::canonical(file.path);
    const auto same = canonical ? indexed_by_identity.find(*canonical) : indexed_by_identity.end();
    if (same != indexed_by_identity.end()) {
      // Another spelling of an indexed file replaces it only when it sorts first.
      if (!(file.path < same->second)) continue;
      if (!open_identities.contains(*canonical) && discover::oversize(file, cap, uncounted)) continue;
      to_drop.insert(same->second);
      same->second = file.path;
      accepted.push_back(file.path);
      continue;
    }
    if (scan_parts::left_out_for_size(file, cap, watcher, uncounted)) {
      ++scan.skipped;
      continue;
    }
    accepted.push_back(file.path);
  }

  std::map<base::Path, base::Path> new_by_identity;
  for (const base::Path& path : accepted) {
    if (auto canonical = base::os::canonical(path)) new_by_identity.try_emplace(*std::move(canonical), path);
  }
  std::set<base::Path> queued(accepted.begin(), accepted.end());

  const auto listed_as = [&](const base::Path&, const std::optional<base::Path>& canonical) {
    if (!canonical) return std::optional<base::Path>();
    for (const auto* map : {&new_by_identity, &indexed_by_identity, &unique.identities}) {
      if (const auto known = map->find(*canonical); known != map->end()) return std::optional(known->second);
    }
    return std::optional<base::Path>();
  };
  std::set<base::Path> seen_listed;
  for (const Overlay& buffer : scan_parts::overlays(workspace, listed_as)) {
    seen_listed.insert(buffer.listed);
    if (queued.insert(buffer.listed).second) accepted.push_back(buffer.listed);
    scan_parts::take_buffer(buffer, scan.texts, &scan.analyzed);
  }

  // A large buffer was never indexed from its text: its file is read again, or leaves when gone or too large.
  for (const auto& [uri, document] : workspace.documents()) {
    if (!document.large || !document.path) continue;
    std::optional<base::Path> path;
    if (const auto canonical = base::os::canonical(*document.path)) {
      if (const auto known = indexed_by_identity.find(*canonical); known != indexed_by_identity.end())
        path = known->second;
    }
    if (!path && indexed.contains(*document.path)) path = *document.path;
    if (!path || seen_listed.contains(*path) || to_drop.contains(*path) || queued.contains(*path)) continue;
    const auto metadata = base::os::metadata(*path);
    if (!metadata || discover::oversize({.size = metadata->size, .path = *path}, cap, uncounted)) {
      to_drop.insert(*path);
      continue;
    }
    queued.insert(*path);
    accepted.push_back(*path);
  }

  scan.trace.add(&ScanTrace::discovery, discovering);
  const auto ordering = scan.trace.now();
  auto [work_list, near] = open_first(workspace, std::move(accepted));
  scan.trace.add(&ScanTrace::order, ordering);
  if (scan.trace.tracing) {
    scan.trace.files = work_list.size();
    for (const auto& [path, text] : scan.texts) scan.trace.work_bytes += text.size();
    scan.trace.skipped = scan.skipped;
    scan.trace.cache = workspace.cache.statistics();
  }
  for (const base::Path& path : to_drop) workspace.forget_view(path);
  for (const base::Path& path : work_list) workspace.forget_view(path);
  for (const base::Path& path : indexed) {
    if (!to_drop.contains(path)) scan.scope.push_back(path);
  }
  scan.scope.insert(scan.scope.end(), work_list.begin(), work_list.end());
  std::ranges::sort(scan.scope);
  scan.scope.erase(std::ranges::unique(scan.scope).begin(), scan.scope.end());
  scan.dropped.assign(to_drop.begin(), to_drop.end());
  scan.include_dirs = workspace.includes.include_dirs();
  scan.near = 2 * static_cast<std::size_t>(near) <= work_list.size() ? near : 0;
  scan.work_list = std::move(work_list);
  return scan;
}

}  // namespace tarvex_server::state
