#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "bench/bench.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/on_type.hpp"
#include "tarvex_server/features/signature.hpp"
#include "tarvex_server/server/server.hpp"

namespace {

using namespace tarvex_server;

double seconds_of(auto work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The source typed in: the one with the most lines up to 5,000 that parses without a diagnostic.
const bench::Source& typed_source() {
  const bench::Source* best = &bench::sources().front();
  std::size_t best_lines = 0;
  for (const bench::Source& source : bench::sources()) {
    const auto lines = static_cast<std::size_t>(std::ranges::count(source.text, '\n'));
    if (lines > best_lines && lines <= 5000) {
      best = &source;
      best_lines = lines;
    }
  }
  return *best;
}

// Completion, signature help and the indentation after Enter at identifier positions of an open document in an
// indexed project, each against parsing and analysing that file alone. The document's analysis is done once, as
// the server's main loop does after an edit; the requests only read it.
void server_typing_help(benchmark::State& state) {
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
  const bench::Source& source = typed_source();
  const std::string uri = "file://" + source.path.bytes();
  served.set_document(uri, source.text);
  const state::Document& document = *served.workspace.document(uri);

  std::vector<std::uint32_t> carets;
  for (const vlog_parser::Token& token : document.tokens.tokens) {
    if (token.is(vlog_parser::TokenKind::Ident)) carets.push_back(token.range.end);
  }
  std::mt19937 random(14);
  std::ranges::shuffle(carets, random);
  carets.resize(std::min<std::size_t>(carets.size(), 200));

  double alone = 0, complete = 0, signature = 0, on_type = 0;
  std::size_t answered = 0;
  for (auto _ : state) {
    alone += seconds_of([&] {
      state::Workspace empty;
      benchmark::DoNotOptimize(state::Document::analysed(source.path, source.text, empty.index()));
    });
    complete += seconds_of([&] {
      for (const std::uint32_t caret : carets) {
        const auto list = features::completion::complete(served.workspace, document, caret, {.snippets = true});
        answered += list.has_value();
      }
    });
    signature += seconds_of([&] {
      for (const std::uint32_t caret : carets)
        benchmark::DoNotOptimize(features::signature::help(served.workspace, document, caret));
    });
    on_type += seconds_of([&] {
      for (const std::uint32_t caret : carets) benchmark::DoNotOptimize(features::on_type::level_at(document, caret));
    });
  }
  const double requests = static_cast<double>(carets.size());
  state.counters["project_files"] = static_cast<double>(served.workspace.index().live_files().size());
  state.counters["file_lines"] = static_cast<double>(std::ranges::count(source.text, '\n'));
  state.counters["completion_x_alone"] = complete / requests / alone;
  state.counters["signature_x_alone"] = signature / requests / alone;
  state.counters["indent_x_alone"] = on_type / requests / alone;
  state.counters["completion_ms"] = complete * 1e3 / requests / static_cast<double>(state.iterations());
  state.counters["answered"] = static_cast<double>(answered) / static_cast<double>(state.iterations());
}
BENCHMARK(server_typing_help)->Iterations(3);

}  // namespace
