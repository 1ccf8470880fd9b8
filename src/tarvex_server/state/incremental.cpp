#include "tarvex_server/state/incremental.hpp"

#include <set>
#include <utility>
#include <vector>

#include "base/os/files.hpp"
#include "base/pool.hpp"
#include "tarvex_server/state/buffers.hpp"
#include "tarvex_server/state/watched.hpp"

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

using candidates::NameDelta;

// None when the file declares what it declared before: then no candidate but its words changes.
std::optional<NameDelta> name_delta(const FileFacts* before, const FileFacts& after) {
  if (!before || before->declares_the_same(after)) return std::nullopt;
  NameDelta delta;
  delta.add(*before);
  delta.add(after);
  return delta;
}

void record_in_cache(Workspace& workspace, const base::Path& path, std::string_view text) {
  workspace.open_store();
  const FileFacts* facts = workspace.index().facts_for(path);
  if (facts) workspace.cache.record(*facts, text);
}

// The indexed file's facts, words and include directives taken from `text`, and from `fresh`, its analysis.
Update reindex_text(Workspace& workspace, const base::Path& indexed, std::string_view text, Fresh fresh,
                    Overlays overlays = Overlays::Now) {
  const std::optional<NameDelta> delta = name_delta(workspace.index().facts_for(indexed), fresh.facts);
  const bool changed = workspace.update_facts(std::move(fresh.facts));
  workspace.includes.update_held(indexed, text);
  if (!changed) return Update::Unchanged;
  workspace.candidates.set_words(indexed, std::move(fresh.words));
  if (delta) workspace.candidates.refresh_names(workspace.index(), delta->symbols, delta->macros);
  if (overlays == Overlays::Now) refresh_overlays(workspace);
  return Update::Changed;
}

// The live file of the index that `path` names, as the index spells it.
std::optional<base::Path> indexed_spelling(const Workspace& workspace, const base::Path& path) {
  const std::optional<FileId> file = workspace.index_file_id(path);
  const base::Path* spelled = file ? workspace.index().path_of(*file) : nullptr;
  return spelled ? std::optional<base::Path>(*spelled) : std::nullopt;
}

}  // namespace

Update update_one_file(Workspace& workspace, const base::Path& path) {
  if (workspace.index_file_id(path)) {
    const std::optional<base::Path> indexed = indexed_spelling(workspace, path);
    if (!indexed) return Update::NotTracked;
    workspace.forget_view(*indexed);
    // An open buffer that the index holds already, as saving it leaves it, changes nothing but the cache.
    if (const std::optional<OpenDocument> open = workspace.open_document_for_path(*indexed);
        open && !open->document->large) {
      const FileFacts* held = workspace.index().facts_for(*indexed);
      if (held && *held == open->document->facts(*indexed)) {
        workspace.includes.update_held(*indexed, open->document->text());
        record_in_cache(workspace, *indexed, open->document->text());
        return Update::Unchanged;
      }
    }
    const std::optional<std::string> text = workspace.current_text(*indexed);
    if (!text) {
      remove_one(workspace, *indexed);
      return Update::Changed;
    }
    const Update update = reindex_text(workspace, *indexed, *text, analyse(workspace, *indexed, *text));
    record_in_cache(workspace, *indexed, *text);
    return update;
  }

  std::optional<BufferAnalysis> open = workspace.analysis_of(path);
  if (!open) return Update::NotTracked;
  const std::optional<std::string> text = workspace.current_text(path);
  if (!text || workspace.index().file_id(path)) return Update::NotTracked;
  NameDelta delta;
  delta.add(open->facts);
  workspace.update_facts(std::move(open->facts));
  workspace.forget_canonical_index();
  workspace.candidates.set_words(path, std::move(open->words));
  workspace.candidates.refresh_names(workspace.index(), delta.symbols, delta.macros);
  if (workspace.includes.learn(path)) workspace.includes.respell();
  workspace.includes.update_held(path, *text);
  workspace.includes.refresh_naming(path);
  record_in_cache(workspace, path, *text);
  refresh_overlays(workspace);
  return Update::Changed;
}

void refresh_overlays(Workspace& workspace) {
  // Each document resolves against the index alone, which nothing changes meanwhile, so they are resolved side by
  // side when there are several.
  std::vector<Document*> documents;
  for (auto& [uri, document] : workspace.documents()) documents.push_back(&document);
  const WorkspaceIndex& index = workspace.index();
  base::for_each(documents.size() > 1 ? &workspace.scan_pool() : nullptr, documents.size(),
                 [&](std::size_t at) { documents[at]->refresh_overlay(index); });
}

void refresh_owed_names(Workspace& workspace) {
  const candidates::NameDelta owed = std::exchange(workspace.names_owed, {});
  if (owed.symbols.empty() && owed.macros.empty()) return;
  workspace.candidates.refresh_names(workspace.index(), owed.symbols, owed.macros);
}

Update index_buffer(Workspace& workspace, const base::Path& path, Overlays overlays) {
  const std::optional<base::Path> indexed = indexed_spelling(workspace, path);
  if (!indexed) return Update::NotTracked;
  const std::optional<OpenDocument> open = workspace.open_document_for_path(*indexed);
  std::optional<BufferAnalysis> analysis = workspace.analysis_of(*indexed);
  if (!open || !analysis) return Update::NotTracked;
  return reindex_text(workspace, *indexed, open->document->text(),
                      {std::move(analysis->facts), std::move(analysis->words)}, overlays);
}

Update index_buffers(Workspace& workspace, std::span<const base::Path> paths, Overlays overlays) {
  // Each buffer's place in the index is found one after another, as finding it may fill the workspace's caches.
  struct Buffer {
    base::Path indexed;
    const Document* document = nullptr;
    std::optional<BufferAnalysis> analysis;  // none when the index holds that digest already
    std::optional<NameDelta> names;
  };
  std::vector<Buffer> buffers;
  std::set<const Document*> documents;
  for (const base::Path& path : paths) {
    const std::optional<base::Path> indexed = indexed_spelling(workspace, path);
    const std::optional<OpenDocument> open = indexed ? workspace.open_document_for_path(*indexed) : std::nullopt;
    if (!open || open->document->large) continue;
    workspace.includes.update_held(*indexed, open->document->text());
    documents.insert(open->document);
    buffers.push_back({.indexed = *indexed, .document = open->document});
  }
  // What each digest changes depends on its buffer and the index alone, so the buffers are compared with the index
  // side by side; a document that stands for two of them makes its digest for each in turn.
  const WorkspaceIndex& index = workspace.index();
  base::Pool* pool = buffers.size() > 1 && documents.size() == buffers.size() ? &workspace.scan_pool() : nullptr;
  base::for_each(pool, buffers.size(), [&](std::size_t at) {
    Buffer& buffer = buffers[at];
    FileFacts facts = buffer.document->facts(buffer.indexed);
    const FileFacts* before = index.facts_for(buffer.indexed);
    if (before && *before == facts) return;
    buffer.names = name_delta(before, facts);
    buffer.analysis.emplace(BufferAnalysis::of(std::move(facts)));
  });

  Update update = Update::NotTracked;
  std::vector<FileFacts> changed;
  std::vector<std::pair<base::Path, std::vector<std::string>>> words;
  NameDelta delta;
  for (Buffer& buffer : buffers) {
    if (!buffer.analysis) {
      update = std::max(update, Update::Unchanged);
      continue;
    }
    if (buffer.names) {
      delta.symbols.merge(buffer.names->symbols);
      delta.macros.merge(buffer.names->macros);
    }
    words.emplace_back(std::move(buffer.indexed), std::move(buffer.analysis->words));
    changed.push_back(std::move(buffer.analysis->facts));
  }
  if (changed.empty()) return update;
  workspace.update_all_facts(std::move(changed));
  for (auto& [path, file_words] : words) workspace.candidates.set_words(path, std::move(file_words));
  workspace.names_owed.symbols.merge(delta.symbols);
  workspace.names_owed.macros.merge(delta.macros);
  if (overlays == Overlays::Now) {
    refresh_owed_names(workspace);
    refresh_overlays(workspace);
  }
  return Update::Changed;
}

void remove_one(Workspace& workspace, const base::Path& path) {
  std::optional<NameDelta> delta;
  if (const FileFacts* facts = workspace.index().facts_for(path)) {
    delta.emplace();
    delta->add(*facts);
  }
  workspace.withdraw(path);
  workspace.forget_canonical_index();
  workspace.candidates.set_words(path, {});
  if (delta) workspace.candidates.refresh_names(workspace.index(), delta->symbols, delta->macros);
  std::vector<base::Path> known;
  for (const FileFacts* facts : workspace.index().live_records()) known.push_back(facts->path);
  workspace.includes.remove_file(path, known);
  workspace.includes.refresh_naming(path);
  refresh_overlays(workspace);
}

Update hand_back(Workspace& workspace, std::string_view uri, const base::Path& path) {
  const std::optional<FileId> file = workspace.index_file_id(path);
  const base::Path* spelling = file ? workspace.index().path_of(*file) : nullptr;
  if (!spelling) return Update::NotTracked;
  if (workspace.has_other_document_for(uri, *spelling) || watched::scope_could_take(workspace, *spelling)) {
    return update_one_file(workspace, *spelling);
  }
  remove_one(workspace, base::Path(*spelling));
  return Update::Changed;
}

bool closing_affects_running_scan(const Workspace& workspace, std::string_view uri) {
  const Document* document = workspace.document(uri);
  if (!document || !document->path) return false;
  const base::Path& own = *document->path;
  const base::Path spelled = workspace.index_path_for(own);
  if (workspace.absorbed.paths.contains(spelled) || workspace.absorbed.paths.contains(own)) return true;
  if (const auto canonical = base::os::canonical(own)) {
    const auto recorded = workspace.absorbed.by_identity.find(*canonical);
    if (recorded != workspace.absorbed.by_identity.end() && !buffers::case_only_mismatch(recorded->second, own)) {
      return true;
    }
  }
  if (workspace.has_other_document_for(uri, own)) return true;
  // A large buffer was never indexed, so closing it changes nothing.
  if (!watched::scope_could_take(workspace, spelled)) return !document->large;
  if (document->large) return false;
  const auto disk = base::os::read_text(spelled);
  return !disk || *disk != document->text();
}

}  // namespace tarvex_server::state
