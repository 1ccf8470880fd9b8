#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/core.h>

#include "bench/bench.hpp"
#include "bench/memory.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/server/server.hpp"

namespace {

using namespace tarvex_server;

// The source the edit goes into: the longest one that parses, so that the lint run has all of it to do.
const bench::Source& edited_source() {
  const auto sources = bench::sources();
  const bench::Source* best = &sources.front();
  for (const bench::Source& source : sources) {
    if (source.text.size() > best->text.size() && source.text.size() < (256 << 10)) best = &source;
  }
  return *best;
}

// Makes the project `times` as large: each indexed file comes back that many times in all, under other folders.
void multiply_project(state::Workspace& workspace, std::int64_t times) {
  std::vector<vlog_semantic::workspace::FileFacts> copies;
  for (std::int64_t copy = 1; copy < times; ++copy) {
    for (const vlog_semantic::workspace::FileFacts* facts : workspace.index().live_records()) {
      vlog_semantic::workspace::FileFacts twin = *facts;
      twin.path = base::Path(fmt::format("/copy{}{}", copy, facts->path.bytes()));
      copies.push_back(std::move(twin));
    }
  }
  workspace.absorb(std::move(copies), {});
}

// The server thread's work for one edit once its deadline has passed (analysing the buffer and publishing its
// diagnostics, with the whole project indexed, then as many files again 4 and 8 times), against parsing,
// analysing and linting that file alone.
void server_edit_after_its_deadline(benchmark::State& state) {
  const bench::HeldMemory held;
  auto [to_client, from_server] = server::Channel<server::Message>::make();
  auto [to_server, from_client] = server::Channel<server::Message>::make();
  auto [to_queue, queue] = server::Channel<server::Message>::make();
  server::Server served(server::Connection{to_client, from_client}, queue, server::Handover{.roots = {bench::root()}});
  server::ClientSettings settings;
  settings.scope_is_workspace = true;
  settings.max_file_size = 0;
  settings.persist = false;
  served.apply_settings(settings);
  served.scan_series();
  multiply_project(served.workspace, state.range(0));
  const bench::Source& source = edited_source();
  const std::string uri = "file://" + source.path.bytes();
  // The first publication takes the census of the index, which every later one keeps in step.
  served.analyze_and_publish(uri, source.text);
  while (from_server.try_recv()) {
  }

  double alone = 0, server = 0;
  std::string text = source.text;
  for (auto _ : state) {
    text += ' ';
    alone += bench::seconds_of([&] {
      state::Workspace empty;
      const state::Document document = state::Document::analysed(source.path, text, empty.index());
      const features::lint::ClientLint client;
      const features::lint::DocumentParts parts = features::lint::DocumentParts::of(document, nullptr);
      const auto run = features::lint::LintRun::for_document(features::lint::Project::of(empty, client), parts);
      benchmark::DoNotOptimize(features::lint::found(parts, document.lint, run));
    });
    server += bench::seconds_of([&] { served.analyze_and_publish(uri, text); });
    while (from_server.try_recv()) {
    }
  }
  state.counters["project_files"] = static_cast<double>(served.workspace.index().live_files().size());
  state.counters["file_kib"] = static_cast<double>(source.text.size()) / 1024.0;
  state.counters["edit_x_alone"] = server / alone;
  state.counters["edit_ms"] = server * 1e3 / static_cast<double>(state.iterations());
  state.counters["peak_mib"] = held.peak_bytes() / (1 << 20);
}
BENCHMARK(server_edit_after_its_deadline)->Arg(1)->Arg(4)->Arg(8)->Iterations(20);

}  // namespace
