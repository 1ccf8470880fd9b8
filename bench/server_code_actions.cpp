#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/server/server.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace {

using namespace tarvex_server;

struct Caret {
  const bench::Source* source = nullptr;
  std::uint32_t offset = 0;  // on the instance's name
  std::uint32_t body = 0;    // in the module's body just after the instance, where no port action starts
  std::uint32_t port = 0;    // on the module's first port, where a removal may be planned and verified
};

// The largest parsing source with a named instance of a module indexed once: the caret goes on that instance's
// name, where the port actions have the most to plan.
Caret instance_caret(const state::Workspace& workspace) {
  Caret best;
  for (const bench::Source& source : bench::sources()) {
    if (best.source && source.text.size() <= best.source->text.size()) continue;
    if (source.text.size() > (256 << 10)) continue;
    const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(source.text);
    if (!parse.diagnostics.empty()) continue;
    for (const vlog_parser::ast::Item& item : parse.file.items) {
      const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>();
      if (!module) continue;
      for (const auto& [instantiation, in_bind] : vlog_refactor::ports::find::collect_instantiations(module->items)) {
        if (in_bind || workspace.index().units(instantiation->module_name.text).size() != 1) continue;
        for (const vlog_parser::ast::Instance& instance : instantiation->instances) {
          if (instance.ordered || instance.name.text.empty()) continue;
          const auto ports = vlog_refactor::ports::find::declared_ports(module->ports);
          const std::uint32_t port = ports.empty() ? module->name.range.start : ports.front().range.start;
          const std::size_t at = ports.empty() ? 0 : source.text.find(ports.front().name, port);
          best = {&source, instance.name.range.start, instance.range.end + 1,
                  at == std::string::npos ? port : static_cast<std::uint32_t>(at)};
          break;
        }
        if (best.source == &source) break;
      }
      if (best.source == &source) break;
    }
  }
  return best;
}

// The port actions offered with their edits at a caret on an instance (0), in the body of the module around it
// (1) or on the module's first port (2), right after the document was analysed and again at the same version, against
// analysing the file alone once.
void server_port_actions_at_a_caret(benchmark::State& state) {
  auto [to_client, from_server] = server::Channel<server::Message>::make();
  auto [to_server, from_client] = server::Channel<server::Message>::make();
  auto [to_queue, queue] = server::Channel<server::Message>::make();
  server::Server served(server::Connection{to_client, from_client}, queue, server::Handover{.roots = {bench::root()}});
  server::ClientSettings settings;
  settings.scope_is_workspace = true;
  settings.max_file_size = 0;
  // The index cache is on, as by default, so that unchanged files are not analysed again; it lives in a folder of
  // its own for this run.
  char folder[] = "/tmp/tarvex-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder for the index cache");
    return;
  }
  settings.cache_path = folder;
  served.apply_settings(settings);
  served.scan_series();
  const Caret caret = instance_caret(served.workspace);
  if (!caret.source) {
    state.SkipWithError("no source below the directory has a named instance of an indexed module");
    return;
  }
  const std::string uri = "file://" + caret.source->path.bytes();
  served.analyze_and_publish(uri, caret.source->text);
  while (from_server.try_recv()) {
  }

  const std::uint32_t offset = state.range(0) == 0 ? caret.offset : state.range(0) == 1 ? caret.body : caret.port;
  double alone = 0, actions = 0, again = 0, offers = 0;
  std::size_t offered = 0;
  for (auto _ : state) {
    alone += bench::seconds_of([&] {
      benchmark::DoNotOptimize(
          state::Document::analysed(caret.source->path, caret.source->text, served.workspace.index()));
    });
    // The first request after an edit finds nothing made for this version of the document; the next one, as the
    // caret moves on, finds what the first kept.
    served.analyze_and_publish(uri, caret.source->text);
    while (from_server.try_recv()) {
    }
    actions += bench::seconds_of(
        [&] { offered = features::ports::code_actions_for(served.workspace, uri, offset, false).size(); });
    again += bench::seconds_of(
        [&] { benchmark::DoNotOptimize(features::ports::code_actions_for(served.workspace, uri, offset, false)); });
    // A client that resolves edits later is offered titles only.
    offers += bench::seconds_of([&] {
      benchmark::DoNotOptimize(
          features::ports::offered_titles(served.workspace, *served.workspace.document(uri), offset));
    });
  }
  std::filesystem::remove_all(folder);
  state.counters["file_kib"] = static_cast<double>(caret.source->text.size()) / 1024.0;
  state.counters["actions"] = static_cast<double>(offered);
  state.counters["x_analysis"] = actions / alone;
  state.counters["again_x_analysis"] = again / alone;
  state.counters["offers_x_analysis"] = offers / alone;
  state.counters["actions_ms"] = actions * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(server_port_actions_at_a_caret)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
