#include "tarvex_server/state/unindexed.hpp"

#include <chrono>
#include <set>

#include "base/os/files.hpp"
#include "tarvex_core/roots.hpp"
#include "tarvex_server/state/scan.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace tarvex_server::state {

Unindexed unindexed_spellers(const Workspace& workspace, std::string_view word) {
  Unindexed result;
  if (workspace.roots.empty() || workspace.scope_dirs().empty()) return result;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> problems;  // the scans of the scope tell them
  const discover::Deduplicated walked = walked_files(workspace, workspace.roots, problems);
  std::uint64_t metadata_queries = 0;
  for (const discover::Found& file : walked.files) {
    if (workspace.index().file_id(file.path)) continue;
    if (discover::oversize(file, workspace.settings.max_file_size, metadata_queries)) continue;
    const base::Result<std::string> bytes = base::os::read_bytes(file.path);
    if (!bytes) continue;
    ++result.searched;
    if (!vlog_refactor::rename::contains_word(*bytes, word)) continue;
    // Another spelling of an indexed file is looked for only among the few that spell the word.
    if (!workspace.index_file_id(file.path)) result.spellers.push_back(file.path);
  }
  result.search_ms = milliseconds_between(start, std::chrono::steady_clock::now());
  return result;
}

std::vector<tarvex_project::SetAside> left_out_for_size(const Workspace& workspace) {
  if (workspace.settings.max_file_size == 0) return {};
  std::set<base::Path> found;
  std::vector<std::string> problems;  // the scans of the scope tell them
  if (!workspace.roots.empty() && !workspace.scope_dirs().empty()) {
    // The folder scope: the roots hold the neighbourhood, and a document outside them raises a folder of its own.
    std::vector<base::Path> directories = workspace.roots;
    for (base::Path& directory : workspace.raised_dirs()) {
      if (!tarvex_core::root_of(workspace.roots, directory)) directories.push_back(std::move(directory));
    }
    std::uint64_t metadata_queries = 0;
    for (const discover::Found& file : walked_files(workspace, directories, problems).files) {
      if (discover::oversize(file, workspace.settings.max_file_size, metadata_queries)) found.insert(file.path);
    }
  } else {
    const auto note = [&](const IndexEvent& event) {
      if (event.kind == IndexEvent::Kind::Skipped) found.insert(event.path);
    };
    collect_sources(workspace, note, true);
  }
  std::vector<tarvex_project::SetAside> files;
  for (const base::Path& path : found) {
    // An open document's buffer stands in the index for its file, however large the file is.
    if (!workspace.index_file_id(path)) files.push_back({path, "larger than `index.maxFileSize`"});
  }
  return files;
}

}  // namespace tarvex_server::state
