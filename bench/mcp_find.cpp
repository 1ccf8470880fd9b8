#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/find.hpp"
#include "vlog_refactor/rename/words.hpp"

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

// The same find in a copy of the project with 1, 2, 4 and 8 times the files that do not spell the name, each copy
// under a folder of its own: what grows with them is reading their texts and the refresh.
void mcp_find_with_untouched_files(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  std::string log;
  const Target target = [&] {
    const tarvex_mcp::project::Project original = tarvex_mcp::project::Project::load({.roots = {bench::root()}}, log);
    return name_used_in(original.index, 100);
  }();
  const std::filesystem::path root = fmt::format("/tmp/tarvex-bench-find-{}", base::os::process_id());
  std::filesystem::remove_all(root);
  for (const bench::Source& source : bench::sources()) {
    const std::filesystem::path relative = std::filesystem::relative(source.path.bytes(), bench::root().bytes());
    for (std::size_t copy = 0; copy < copies; ++copy) {
      if (copy > 0 && vlog_refactor::rename::contains_word(source.text, target.name)) continue;
      const std::filesystem::path path = root / fmt::format("copy{}", copy) / relative;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << source.text;
    }
  }
  tarvex_mcp::project::Project project =
      tarvex_mcp::project::Project::load({.roots = {*base::os::canonical(base::Path(root.string()))}}, log);
  json::Json arguments = json::Json::object();
  arguments["name"] = target.name;
  arguments["refs"] = true;
  project.refresh(true);

  double find = 0, refresh = 0;
  for (auto _ : state) {
    find += bench::seconds_of([&] { benchmark::DoNotOptimize(tarvex_mcp::tools::find::find(project, arguments)); });
    refresh += bench::seconds_of([&] { benchmark::DoNotOptimize(project.refresh(true)); });
  }
  std::filesystem::remove_all(root);
  state.SetLabel(target.name);
  state.counters["files"] = static_cast<double>(project.stamps.size());
  state.counters["find_ms"] = find * 1e3 / state.iterations();
  state.counters["refresh_ms"] = refresh * 1e3 / state.iterations();
}
BENCHMARK(mcp_find_with_untouched_files)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(5);

}  // namespace
