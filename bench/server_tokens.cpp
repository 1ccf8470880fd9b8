#include <algorithm>
#include <chrono>
#include <string>

#include "bench/bench.hpp"
#include "tarvex_server/features/tokens.hpp"

namespace {

// About 5,000 lines of declarations, expressions and instantiations with named and positional connections.
std::string design_file() {
  std::string text;
  for (int unit = 0; std::ranges::count(text, '\n') < 5000; ++unit) {
    const std::string name = "m" + std::to_string(unit);
    text += "module " + name + " #(parameter int W = 8) (input logic clk, input logic [W-1:0] d, output logic q);\n";
    text += "  // state of the unit\n  logic [W-1:0] r;\n  localparam int N = W * 2;\n";
    for (int i = 0; i < 10; ++i) {
      text += "  always_ff @(posedge clk) r <= d + " + std::to_string(i) + "'h1f;\n";
      text += "  sub #(.W(W), .D(N)) u" + std::to_string(i) + " (.clk(clk), .a(r[0]), .*);\n";
      text += "  other o" + std::to_string(i) + " (clk, d[0], q);\n";
    }
    text += "  assign q = $countones(r) > N;\nendmodule\n";
  }
  return text;
}

// The colours of a whole document, and of one screen of it, as multiples of parsing and analysing that file alone,
// measured side by side in each iteration.
void server_semantic_tokens(benchmark::State& state) {
  const std::string text = design_file();
  const vlog_semantic::workspace::WorkspaceIndex index;
  const tarvex_server::state::Document document = tarvex_server::state::Document::analysed(std::nullopt, text, index);
  double analysis = 0, full = 0, screen = 0;
  for (auto _ : state) {
    analysis += bench::seconds_of(
        [&] { benchmark::DoNotOptimize(tarvex_server::state::Document::analysed(std::nullopt, text, index)); });
    full += bench::seconds_of(
        [&] { benchmark::DoNotOptimize(tarvex_server::features::tokens::semantic_tokens(document)); });
    screen += bench::seconds_of([&] {
      benchmark::DoNotOptimize(tarvex_server::features::tokens::range_answer(document, {{2500, 0}, {2560, 0}}));
    });
  }
  state.counters["lines"] = static_cast<double>(std::ranges::count(text, '\n'));
  state.counters["x_analysis"] = full / analysis;
  state.counters["range_x_analysis"] = screen / analysis;
}

}  // namespace

BENCHMARK(server_semantic_tokens)->Unit(benchmark::kMillisecond)->Iterations(5);
