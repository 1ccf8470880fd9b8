// Installing new client settings and acting on what changed.
#include <fmt/format.h>

#include "base/os/files.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/server/settings.hpp"
#include "tarvex_server/state/incremental.hpp"
#include "tarvex_server/state/watched.hpp"

namespace tarvex_server::server {
namespace {}  // namespace

state::IndexSettings index_settings(const ClientSettings& settings) {
  state::IndexSettings index;
  index.exclude = settings.exclude;
  if (settings.filelist) index.filelist = base::Path(*settings.filelist);
  index.max_file_size = settings.max_file_size;
  index.scope_is_workspace = settings.scope_is_workspace;
  index.scope_depth = settings.scope_depth;
  index.persist = settings.persist;
  if (settings.cache_path) index.cache_path = base::Path(*settings.cache_path);
  index.large_file_threshold = settings.large_file_threshold;
  return index;
}

namespace {

// What the lint run reads of the formatting settings: a change of these changes findings too.
bool layout_differs(const ClientSettings& one, const ClientSettings& other) {
  return one.line_length != other.line_length || one.indent != other.indent || one.format_style != other.format_style;
}

}  // namespace

void Server::apply_client_settings(const Json& payload) { apply_settings(from_payload(payload)); }

void Server::apply_settings(ClientSettings incoming) {
  const LintSelection lint_before = lint_selection(settings);
  const std::optional<base::Path> filelist_before = workspace.filelist_path();
  for (const std::string& warning : incoming.option_warnings) sink.log(2, "tarvex: " + warning);
  for (const std::string& warning : incoming.rule_warnings) {
    if (std::ranges::find(settings_problems, warning) == settings_problems.end()) sink.log(2, "tarvex: " + warning);
  }
  settings_problems = incoming.rule_warnings;
  // The lint runs read the editor's waiver files themselves and never tell their problems: they are told here.
  if (!incoming.lint_waivers.empty()) {
    for (const std::string& warning : features::lint::editor_waiver_warnings(client_lint(incoming), workspace.roots)) {
      sink.log(2, warning);
    }
  }
  const std::uint64_t threshold_before = workspace.settings.large_file_threshold;
  // The lint runs read the line length, the indent and the style too.
  const bool republish = lint_selection(incoming) != lint_before || layout_differs(incoming, settings);
  const bool scope_changed = workspace.set_client_settings(index_settings(incoming));
  settings = std::move(incoming);
  // A style chosen under the old settings may not be the one the new ones choose.
  formatting.auto_styles.clear();
  if (workspace.settings.large_file_threshold != threshold_before) reclassify_large_buffers(scope_changed);
  sync_document_versions();
  if (scope_changed) {
    reindex();
  } else if (republish) {
    republish_all();
  }
  if (workspace.filelist_path() != filelist_before) register_watchers();
}

void Server::reclassify_large_buffers(bool scope_changed) {
  struct Moved {
    std::string uri;
    std::string text;
    bool was_large;
  };
  std::vector<Moved> moved;
  for (const auto& [uri, document] : workspace.documents()) {
    if (std::ranges::find(dirty, uri, &std::pair<std::string, std::string>::first) != dirty.end()) continue;
    const bool large = workspace.settings.is_large(document.text().size());
    if (large != document.large) moved.push_back({uri, std::string(document.text()), document.large});
  }
  if (moved.empty()) return;
  const bool busy = schedule.busy();
  bool index_changed = false;
  for (auto& [uri, text, was_large] : moved) {
    // A buffer that fed the index stops feeding it once it is large: the index goes back to the file's own text.
    std::optional<std::pair<base::Path, vlog_semantic::workspace::FileFacts>> fed;
    if (const state::Document* document = workspace.document(uri);
        !was_large && !busy && !scope_changed && document && document->path) {
      const std::optional<state::FileId> file = workspace.index_file_id(*document->path);
      if (const base::Path* indexed = file ? workspace.index().path_of(*file) : nullptr) {
        fed.emplace(*indexed, document->facts(*indexed));
      }
    }
    analyze_and_publish(uri, text);
    if (!was_large && busy) {
      schedule.rescan_wanted = true;
      continue;
    }
    const state::Document* rebuilt = workspace.document(uri);
    if (!fed || !rebuilt || !rebuilt->large) continue;
    const auto& [path, facts] = *fed;
    const vlog_semantic::workspace::FileFacts* held = workspace.index().facts_for(path);
    // Reading the file again changes nothing when the index holds what the disk says.
    if (held && *held == facts && !workspace.has_other_document_for(uri, path) &&
        state::watched::scope_could_take(workspace, path)) {
      const base::Result<std::string> on_disk = base::os::read_text(path);
      if (on_disk && *on_disk == text) continue;
    }
    index_changed |= state::hand_back(workspace, uri, path) == state::Update::Changed;
  }
  if (index_changed) {
    refresh_code_lenses();
    hierarchy_index_changed();
    republish_all();
  }
  if (flags.semantic_tokens_refresh) sink.request(protocol::method::SemanticTokensRefresh);
}

void Server::republish_all() {
  ++diagnostics_generation;
  // Every open document is published now, so nothing the document notifications owed is due any more.
  refresh_owed_overlays();
  owed = {.run = std::move(owed.run)};
  const std::set<std::string, std::less<>> ahead = std::exchange(published_ahead, {});
  for (const std::string& uri : workspace.open_uris()) {
    if (ahead.contains(uri)) {
      publish_if_changed(uri);
    } else {
      publish(uri);
    }
  }
  ask_to_pull();
}

void Server::ask_to_pull() {
  if (flags.pull_diagnostics && flags.diagnostic_refresh && !workspace.documents().empty())
    sink.request(protocol::method::DiagnosticRefresh);
}

}  // namespace tarvex_server::server
