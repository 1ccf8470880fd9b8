// Installing new client settings and acting on what changed.
#include <fmt/format.h>

#include "tarvex_server/server/server.hpp"
#include "tarvex_server/server/settings.hpp"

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
  for (const std::string& warning : incoming.option_warnings) log(2, "tarvex: " + warning);
  for (const std::string& warning : incoming.rule_warnings) {
    if (std::ranges::find(settings_problems, warning) == settings_problems.end()) log(2, "tarvex: " + warning);
  }
  settings_problems = incoming.rule_warnings;
  // The lint runs read the editor's waiver files themselves and never tell their problems: they are told here.
  if (!incoming.lint_waivers.empty()) {
    for (const std::string& warning : features::lint::editor_waiver_warnings(client_lint(incoming), workspace.roots)) {
      log(2, warning);
    }
  }
  const std::uint64_t threshold_before = workspace.settings.large_file_threshold;
  // The lint runs read the line length, the indent and the style too.
  const bool republish = lint_selection(incoming) != lint_before || layout_differs(incoming, settings);
  const bool scope_changed = workspace.set_client_settings(index_settings(incoming));
  settings = std::move(incoming);
  // A style chosen under the old settings may not be the one the new ones choose.
  auto_styles.clear();
  if (workspace.settings.large_file_threshold != threshold_before) reclassify_large_buffers();
  sync_document_versions();
  if (scope_changed) {
    reindex();
  } else if (republish) {
    republish_all();
  }
  if (workspace.filelist_path() != filelist_before) register_watchers();
}

void Server::reclassify_large_buffers() {
  const std::uint64_t threshold = workspace.settings.large_file_threshold;
  std::vector<std::pair<std::string, std::string>> moved;
  for (const auto& [uri, document] : workspace.documents()) {
    if (std::ranges::find(dirty, uri, &std::pair<std::string, std::string>::first) != dirty.end()) continue;
    const bool large = threshold > 0 && document.text().size() > threshold;
    if (large != document.large) moved.emplace_back(uri, std::string(document.text()));
  }
  for (auto& [uri, text] : moved) analyze_and_publish(uri, std::move(text));
  if (!moved.empty() && flags.semantic_tokens_refresh) send_request("workspace/semanticTokens/refresh");
}

void Server::republish_all() {
  ++diagnostics_generation;
  for (const std::string& uri : workspace.open_uris()) publish(uri);
}

}  // namespace tarvex_server::server
