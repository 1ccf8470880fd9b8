#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "tarvex_server/state/scan.hpp"

namespace {

using tarvex_server::state::FileFacts;
using tarvex_server::state::IndexEvent;
using tarvex_server::state::Workspace;
using vlog_semantic::workspace::WorkspaceIndex;

// One whole scan of the project below the bench's directory, as the server runs it on its one thread, with its
// index cache in `cache`; `publishing` as when an editor keeps sending: what has been indexed is published whenever
// enough files wait.
tarvex_server::state::ScanTrace scan_project(Workspace& workspace, const base::Path& cache, bool publishing = false,
                                             bool tracing = true) {
  workspace.roots = {bench::root()};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.max_file_size = 0;  // every file, as the libraries' figure takes them
  workspace.settings.cache_path = cache;
  const auto ignore = [](const IndexEvent&) {};
  tarvex_server::state::Scan scan = tarvex_server::state::begin_scan(workspace, ignore, tracing);
  while (tarvex_server::state::scan_step(workspace, scan, ignore)) {
    if (publishing && tarvex_server::state::unpublished(scan) >= 512)
      tarvex_server::state::publish_partial(workspace, scan);
  }
  tarvex_server::state::finish_scan(workspace, std::move(scan));
  return workspace.scan_trace;
}

// The first scan and a start from the cache, each as a multiple of what the libraries need to parse, analyse and
// index the same sources, measured side by side in each iteration.
void server_first_scan_and_cached_start(benchmark::State& state) {
  double libraries = 0, libraries_index = 0, first = 0, cached = 0, publishing = 0;
  tarvex_server::state::ScanTrace trace, published, fresh_trace;
  for (auto _ : state) {
    std::optional<WorkspaceIndex> index;
    libraries += bench::seconds_of([&] {
      std::vector<FileFacts> records;
      for (const bench::Source& source : bench::sources()) {
        records.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
      }
      libraries_index += bench::seconds_of([&] { index.emplace(std::move(records)); });
    });
    index.reset();
    const base::Path cache(fmt::format("/tmp/tarvex-bench-cache-{}", base::os::process_id()));
    std::filesystem::remove_all(cache.bytes());
    // Until the end of its progress: the server goes on with what the scan built, so it is not taken down here.
    Workspace fresh, restarted, traced, busy;
    first += bench::seconds_of([&] { fresh_trace = scan_project(fresh, cache); });
    // A traced start counts the words and defines of every digest for its memory figures, and so decodes every
    // record, which a server without `--verbose` never does: it is timed untraced, and a second one is traced.
    cached += bench::seconds_of([&] { scan_project(restarted, cache, false, false); });
    trace = scan_project(traced, cache);
    std::filesystem::remove_all(cache.bytes());
    publishing += bench::seconds_of([&] { published = scan_project(busy, cache, true); });
    std::filesystem::remove_all(cache.bytes());
  }
  state.counters["files"] = static_cast<double>(trace.index_files);
  // Where a start from the cache spends its time, in milliseconds of the last one.
  state.counters["cached_walk_ms"] = trace.walk + trace.sort;
  state.counters["cached_read_ms"] = trace.read;
  state.counters["cached_decode_ms"] = static_cast<double>(trace.cache.decode_ns + trace.cache.lookup_ns) / 1e6;
  state.counters["cached_absorb_ms"] = trace.absorb;
  state.counters["cached_candidates_ms"] = trace.candidates;
  state.counters["cached_total_ms"] = trace.total;
  // Where a first scan spends its time beyond the libraries' work (parse, absorb), in milliseconds of the last one.
  const auto ms = [](std::uint64_t ns) { return static_cast<double>(ns) / 1e6; };
  state.counters["first_parse_ms"] = fresh_trace.parse;
  state.counters["first_absorb_ms"] = fresh_trace.absorb;
  state.counters["first_cache_write_ms"] =
      ms(fresh_trace.cache.encode_ns + fresh_trace.cache.store_write_ns + fresh_trace.cache.compact_ns);
  state.counters["first_encode_ms"] = ms(fresh_trace.cache.encode_ns);
  state.counters["first_store_write_ms"] = ms(fresh_trace.cache.store_write_ns);
  state.counters["first_compact_ms"] = ms(fresh_trace.cache.compact_ns);
  state.counters["first_candidates_ms"] = fresh_trace.candidates;
  state.counters["first_discovery_ms"] = fresh_trace.discovery;
  state.counters["first_read_ms"] = fresh_trace.read;
  state.counters["first_includes_ms"] = fresh_trace.includes;
  state.counters["first_total_ms"] = fresh_trace.total;
  state.counters["first_x_libraries"] = first / libraries;
  state.counters["cached_x_first"] = cached / first;
  // A first scan that publishes what it has every 512 files, as one for a busy editor does.
  state.counters["publishing_x_first"] = publishing / first;
  state.counters["publications"] = static_cast<double>(published.publishes);
  state.counters["publish_absorb_ms"] = published.publish_absorb;
  state.counters["publish_candidates_ms"] = published.publish_candidates;
  state.counters["publish_includes_ms"] = published.publish_includes;
  state.counters["libraries_ms"] = libraries * 1e3 / state.iterations();
  // Of which building the index, for the first scan's absorbing to be set against.
  state.counters["libraries_index_ms"] = libraries_index * 1e3 / state.iterations();
}
BENCHMARK(server_first_scan_and_cached_start)->Iterations(3);

}  // namespace
