#include <chrono>
#include <filesystem>
#include <optional>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/hierarchy.hpp"
#include "tarvex_server/state/scan.hpp"

namespace {

using vlog_semantic::workspace::WorkspaceIndex;

// The agent's first call: the project loaded, from the cache in `cache` when there is one, and the design's tops.
// The project is handed back, so that its teardown, which no first call pays for, is not timed.
tarvex_mcp::project::Project first_call(const base::Path& cache, std::string& log) {
  tarvex_mcp::project::Project project =
      tarvex_mcp::project::Project::load({.roots = {bench::root()}, .index_cache = cache}, log);
  benchmark::DoNotOptimize(tarvex_mcp::tools::hierarchy::hierarchy(project, json::Json::object()));
  return project;
}

// The language server's scan of the same project, which leaves its cache in `cache`.
void editor_scan(const base::Path& cache) {
  tarvex_server::state::Workspace workspace;
  workspace.roots = {bench::root()};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.cache_path = cache;
  const auto ignore = [](const tarvex_server::state::IndexEvent&) {};
  tarvex_server::state::Scan scan = tarvex_server::state::begin_scan(workspace, ignore, true);
  while (tarvex_server::state::scan_step(workspace, scan, ignore)) {
  }
  tarvex_server::state::finish_scan(workspace, std::move(scan));
}

// The agent's first call on a fresh project, and on one started from its own cache or the language server's, each
// as a multiple of what the libraries need to parse, analyse and index the same sources, side by side in each
// iteration.
void mcp_first_call_and_cached_start(benchmark::State& state) {
  double libraries = 0, first = 0, own = 0, editor = 0;
  std::string editor_log;
  for (auto _ : state) {
    std::optional<WorkspaceIndex> index;
    libraries += bench::seconds_of([&] {
      std::vector<vlog_semantic::workspace::FileFacts> records;
      for (const bench::Source& source : bench::sources()) {
        records.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
      }
      index.emplace(std::move(records));
    });
    index.reset();
    const base::Path own_cache(fmt::format("/tmp/tarvex-bench-mcp-{}", base::os::process_id()));
    const base::Path editor_cache(fmt::format("/tmp/tarvex-bench-editor-{}", base::os::process_id()));
    std::filesystem::remove_all(own_cache.bytes());
    std::filesystem::remove_all(editor_cache.bytes());
    std::optional<tarvex_mcp::project::Project> project;
    std::string log;
    first += bench::seconds_of([&] { project.emplace(first_call(own_cache, log)); });
    static_cast<void>(project->save_cache());
    project.reset();
    own += bench::seconds_of([&] { project.emplace(first_call(own_cache, log)); });
    project.reset();
    editor_scan(editor_cache);
    editor_log.clear();
    editor += bench::seconds_of([&] { project.emplace(first_call(editor_cache, editor_log)); });
    project.reset();
    std::filesystem::remove_all(own_cache.bytes());
    std::filesystem::remove_all(editor_cache.bytes());
  }
  state.counters["first_x_libraries"] = first / libraries;
  state.counters["own_cache_x_libraries"] = own / libraries;
  state.counters["editor_cache_x_libraries"] = editor / libraries;
  state.counters["libraries_ms"] = libraries * 1e3 / state.iterations();
  state.SetLabel(editor_log.substr(0, editor_log.find('\n')));
}
BENCHMARK(mcp_first_call_and_cached_start)->Iterations(3);

}  // namespace
