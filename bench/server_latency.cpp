#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "bench/bench.hpp"
#include "bench/editor.hpp"
#include "bench/memory.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server::server;
using Milliseconds = std::chrono::duration<double, std::milli>;

// How long the server waits after the last message before it analyses what was edited.
constexpr auto Quiet = std::chrono::milliseconds(150);

constexpr double MiB = 1 << 20;

// The real server thread, fed as an editor feeds it: the memory it holds once the six designs are indexed (and the
// most it took while it indexed them), and for a one-character edit of the longest source, the latency from the
// edit's deadline (the server's quiet time after the edit) to the publication of that file's diagnostics.
void server_publication_after_the_deadline(benchmark::State& state) {
  const base::Path storage(fmt::format("/tmp/tarvex-bench-latency-{}", base::os::process_id()));
  std::filesystem::remove_all(storage.bytes());
  const bench::Source& source = bench::largest_source(5000);
  const std::string uri = tarvex_server::protocol::uri::path_to_uri(source.path)->text();
  const bench::HeldMemory held;
  double latency = 0, worst = 0, indexed = 0, scanning = 0;
  {
    bench::Editor editor({.roots = {bench::root()}, .storage_path = storage}, {});
    editor.next(bench::Editor::ends_progress);
    indexed = held.bytes() / MiB;
    scanning = held.peak_bytes() / MiB;
    editor.send(
        Notification{"textDocument/didOpen",
                     Json{{"textDocument",
                           {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", source.text}}}}});
    editor.next([&](const Message& message) { return bench::Editor::publishes(message, uri); });
    int version = 1;
    for (auto _ : state) {
      const Json start = {{"line", 0}, {"character", 0}};
      editor.send(Notification{
          "textDocument/didChange",
          Json{{"textDocument", {{"uri", uri}, {"version", ++version}}},
               {"contentChanges", Json::array({{{"range", {{"start", start}, {"end", start}}}, {"text", " "}}})}}});
      const Clock::time_point due = Clock::now() + Quiet;
      editor.next([&](const Message& message) { return bench::Editor::publishes(message, uri); });
      const double took = Milliseconds(Clock::now() - due).count();
      latency += took;
      worst = std::max(worst, took);
    }
  }
  std::filesystem::remove_all(storage.bytes());
  state.counters["file_lines"] = static_cast<double>(std::ranges::count(source.text, '\n'));
  state.counters["latency_ms"] = latency / static_cast<double>(state.iterations());
  state.counters["latency_max_ms"] = worst;
  state.counters["indexed_mib"] = indexed;
  state.counters["scan_peak_mib"] = scanning;
}
BENCHMARK(server_publication_after_the_deadline)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
