#include "tarvex_server/state/incremental.hpp"

namespace tarvex_server::state {
namespace {

struct Fresh {
  FileFacts facts;
  std::vector<std::string> words;
};

// The buffer's own analysis when a document holds the file, else an analysis of the text.
Fresh analyse(const Workspace& workspace, const base::Path& path, std::string_view text) {
  if (auto open = workspace.analysis_of(path)) return {std::move(open->facts), std::move(open->words)};
  FileFacts facts = vlog_semantic::workspace::analyzed_facts(path, text).facts;
  std::vector<std::string> words = facts.words;
  return {std::move(facts), std::move(words)};
}

void refresh_documents(Workspace& workspace) {
  for (auto& [uri, document] : workspace.documents()) document.refresh_overlay(workspace.index());
}

void record_in_cache(Workspace& workspace, const base::Path& path, std::string_view text) {
  workspace.open_store();
  const FileFacts* facts = workspace.index().facts_for(path);
  if (facts && workspace.store()) workspace.store()->record(*facts, text);
}

}  // namespace

Update update_one_file(Workspace& workspace, const base::Path& path) {
  if (const std::optional<FileId> file = workspace.index_file_id(path)) {
    const base::Path* spelled = workspace.index().path_of(*file);
    if (!spelled) return Update::NotTracked;
    const base::Path indexed = *spelled;
    workspace.forget_view(indexed);
    const std::optional<std::string> text = workspace.current_text(indexed);
    if (!text) {
      remove_one(workspace, indexed);
      return Update::Changed;
    }
    Fresh fresh = analyse(workspace, indexed, *text);
    const bool changed = workspace.index().update_facts(std::move(fresh.facts));
    workspace.include_directives.insert_or_assign(indexed, includes::scan(*text));
    record_in_cache(workspace, indexed, *text);
    if (!changed) return Update::Unchanged;
    workspace.words.insert_or_assign(indexed, std::move(fresh.words));
    refresh_documents(workspace);
    return Update::Changed;
  }

  std::optional<BufferAnalysis> open = workspace.analysis_of(path);
  if (!open) return Update::NotTracked;
  const std::optional<std::string> text = workspace.current_text(path);
  if (!text || workspace.index().file_id(path)) return Update::NotTracked;
  workspace.index().update_facts(std::move(open->facts));
  workspace.forget_canonical_index();
  workspace.words.insert_or_assign(path, std::move(open->words));
  workspace.include_directives.insert_or_assign(path, includes::scan(*text));
  record_in_cache(workspace, path, *text);
  refresh_documents(workspace);
  return Update::Changed;
}

void remove_one(Workspace& workspace, const base::Path& path) {
  workspace.index().withdraw(path);
  workspace.forget_canonical_index();
  workspace.words.erase(path);
  workspace.include_directives.erase(path);
  refresh_documents(workspace);
}

}  // namespace tarvex_server::state
