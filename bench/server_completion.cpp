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
  const bench::Source& source = bench::largest_source(5000);
  const std::string uri = "file://" + source.path.bytes();
  served.set_document(uri, source.text);
  const state::Document& document = *served.workspace.document(uri);

  std::vector<std::uint32_t> carets;
  for (const vlog_parser::Token& token : document.tokens.tokens) {
    if (token.is(vlog_parser::TokenKind::Ident)) carets.push_back(document.tokens.end_of(token));
  }
  std::mt19937 random(14);
  std::ranges::shuffle(carets, random);
  carets.resize(std::min<std::size_t>(carets.size(), 200));

  double alone = 0, complete = 0, signature = 0, on_type = 0;
  std::size_t answered = 0;
  for (auto _ : state) {
    alone += bench::seconds_of([&] {
      state::Workspace empty;
      benchmark::DoNotOptimize(state::Document::analysed(source.path, source.text, empty.index()));
    });
    complete += bench::seconds_of([&] {
      for (const std::uint32_t caret : carets) {
        const auto list = features::completion::complete(served.workspace, document, caret, {.snippets = true});
        answered += list.has_value();
      }
    });
    signature += bench::seconds_of([&] {
      for (const std::uint32_t caret : carets)
        benchmark::DoNotOptimize(features::signature::help(served.workspace, document, caret));
    });
    on_type += bench::seconds_of([&] {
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
