#include <algorithm>
#include <chrono>
#include <set>

#include "base/os/files.hpp"
#include "bench/bench.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/find.hpp"

namespace {

using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::WorkspaceIndex;

struct Target {
  std::string name;
  std::vector<FileId> files;  // that use it
};

// The declared name whose uses are spread over a number of files nearest to `wanted`.
Target name_used_in(const WorkspaceIndex& index, std::size_t wanted) {
  Target best;
  for (const auto& symbol : index.workspace_symbols("")) {
    if (symbol.container) continue;
    std::set<FileId> files;
    for (const auto& site : index.references_to(*symbol.def)) files.insert(site.file);
    const auto distance = [&](std::size_t count) { return count > wanted ? count - wanted : wanted - count; };
    if (best.name.empty() || distance(files.size()) < distance(best.files.size())) {
      best = {std::string(symbol.name), {files.begin(), files.end()}};
    }
  }
  return best;
}

// A later `find` with its uses, of a name used in about 100 files, as a multiple of reading and analysing those
// files plus the refresh that every call begins with.
void mcp_later_find(benchmark::State& state) {
  std::string log;
  tarvex_mcp::project::Project project = tarvex_mcp::project::Project::load({.roots = {bench::root()}}, log);
  const Target target = name_used_in(project.index, 100);
  std::vector<base::Path> paths;
  for (const FileId file : target.files) paths.push_back(*project.index.path_of(file));
  json::Json arguments = json::Json::object();
  arguments["name"] = target.name;
  arguments["refs"] = true;
  project.refresh(true);

  double find = 0, facts = 0, refresh = 0;
  for (auto _ : state) {
    find += bench::seconds_of([&] { benchmark::DoNotOptimize(tarvex_mcp::tools::find::find(project, arguments)); });
    facts += bench::seconds_of([&] {
      for (const base::Path& path : paths) {
        const std::string text = base::os::read_text(path).value_or("");
        benchmark::DoNotOptimize(vlog_semantic::workspace::analyzed_facts(path, text));
      }
    });
    refresh += bench::seconds_of([&] { benchmark::DoNotOptimize(project.refresh(true)); });
  }
  state.SetLabel(target.name);
  state.counters["files"] = static_cast<double>(paths.size());
  state.counters["find_ms"] = find * 1e3 / state.iterations();
  state.counters["facts_ms"] = facts * 1e3 / state.iterations();
  state.counters["refresh_ms"] = refresh * 1e3 / state.iterations();
  state.counters["find_x_facts_and_refresh"] = find / (facts + refresh);
}
BENCHMARK(mcp_later_find)->Iterations(5);

}  // namespace
