#include "tarvex_server/state/sources.hpp"

#include <algorithm>
#include <set>

#include "base/os/files.hpp"
#include "tarvex_server/state/scan.hpp"

namespace tarvex_server::state {

std::vector<Source> sources(const Workspace& workspace) {
  Sources found = collect_sources(workspace, [](const IndexEvent&) {}, true);
  std::vector<Source> pairs;
  pairs.reserve(found.files.size());
  for (base::Path& path : found.files) {
    if (auto held = found.texts.extract(path)) {
      pairs.emplace_back(std::move(path), std::move(held.mapped()));
    } else if (auto text = base::os::read_text(path)) {
      pairs.emplace_back(std::move(path), *std::move(text));
    }
  }
  return pairs;
}

std::vector<Source> module_sources_reaching(const Workspace& workspace, const base::Path& path,
                                            const std::vector<std::string>& modules,
                                            const std::vector<std::string>& words) {
  const WorkspaceIndex& index = workspace.index();
  std::set<base::Path> reached;
  const auto add = [&](vlog_semantic::workspace::FileId file) {
    if (const base::Path* live = index.path_of(file)) reached.insert(*live);
  };
  if (!words.empty()) {
    for (const FileFacts* facts : index.live_records()) {
      if (std::ranges::binary_search(facts->words, words.front())) reached.insert(facts->path);
    }
  }
  reached.insert(workspace.index_path_for(path));
  for (const std::string& module : modules) {
    for (const auto& def : index.units(module)) {
      add(def.file);
      for (const auto& site : index.references_to(def)) add(site.file);
    }
    for (const auto& edge : index.instantiations(module)) add(edge.file);
  }
  for (const auto& [uri, document] : workspace.documents()) {
    if (document.path) reached.insert(workspace.index_path_for(*document.path));
  }
  std::vector<Source> pairs;
  for (const base::Path& file : reached) {
    if (auto text = workspace.current_text(file)) pairs.emplace_back(file, *std::move(text));
  }
  return pairs;
}

}  // namespace tarvex_server::state
