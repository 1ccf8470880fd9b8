#include <chrono>
#include <map>

#include <fmt/core.h>

#include "base/hash.hpp"
#include "bench/bench.hpp"
#include "tarvex_server/state/scan.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace {

using tarvex_server::state::FactStore;
using tarvex_server::state::FileFacts;
using tarvex_server::state::IndexEvent;
using tarvex_server::state::Workspace;
using vlog_semantic::workspace::WorkspaceIndex;

// The lines of an index cache, held in memory: what a restart decodes, without reading the file.
class MemoryStore final : public FactStore {
 public:
  std::optional<FileFacts> lookup(const base::Path& path, std::uint64_t hash) override {
    const auto found = lines_.find(path);
    if (found == lines_.end() || found->second.first != hash) return std::nullopt;
    return vlog_semantic::workspace::decode(found->second.second);
  }
  void record(const FileFacts& facts, std::string_view text) override {
    if (auto line = vlog_semantic::workspace::encode(facts)) {
      lines_.insert_or_assign(facts.path, std::pair(base::fnv1a(text), *std::move(line)));
    }
  }
  void compact(const WorkspaceIndex&) override {}

 private:
  std::map<base::Path, std::pair<std::uint64_t, std::string>> lines_;
};

// One whole scan of the project below the bench's directory, as the server runs it on its one thread.
std::size_t scan_project(MemoryStore* store) {
  Workspace workspace;
  workspace.roots = {bench::root()};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.max_file_size = 0;  // every file, as the libraries' figure takes them
  workspace.settings.cache_path = base::Path("/unused");
  if (store) {
    workspace.store_opener = [store](const base::Path&) -> std::unique_ptr<FactStore> {
      // The workspace owns what it opens; this one outlives it.
      struct Borrowed final : FactStore {
        MemoryStore* store;
        explicit Borrowed(MemoryStore* store) : store(store) {}
        std::optional<FileFacts> lookup(const base::Path& path, std::uint64_t hash) override {
          return store->lookup(path, hash);
        }
        void record(const FileFacts& facts, std::string_view text) override { store->record(facts, text); }
        void compact(const WorkspaceIndex& index) override { store->compact(index); }
      };
      return std::make_unique<Borrowed>(store);
    };
  }
  const auto ignore = [](const IndexEvent&) {};
  tarvex_server::state::Scan scan = tarvex_server::state::begin_scan(workspace, ignore);
  while (tarvex_server::state::scan_step(workspace, scan, ignore)) {
  }
  tarvex_server::state::finish_scan(workspace, std::move(scan));
  return workspace.index().live_records().size();
}

double seconds_of(auto work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first scan and a start from the cache, each as a multiple of what the libraries need to parse, analyse and
// index the same sources, measured side by side in each iteration.
void server_first_scan_and_cached_start(benchmark::State& state) {
  double libraries = 0, first = 0, cached = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    libraries += seconds_of([] {
      std::vector<FileFacts> records;
      for (const bench::Source& source : bench::sources()) {
        records.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
      }
      benchmark::DoNotOptimize(WorkspaceIndex(std::move(records)));
    });
    MemoryStore store;
    first += seconds_of([&] { files = scan_project(&store); });
    cached += seconds_of([&] { scan_project(&store); });
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["first_x_libraries"] = first / libraries;
  state.counters["cached_x_first"] = cached / first;
  state.counters["libraries_ms"] = libraries * 1e3 / state.iterations();
}
BENCHMARK(server_first_scan_and_cached_start)->Iterations(3);

}  // namespace
