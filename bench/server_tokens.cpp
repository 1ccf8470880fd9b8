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

// One module of `count` items, all on one line as generated netlists write them, or one a line, after `head`.
std::string module_of(std::string head, int count, bool one_line, const auto& item) {
  std::string text = std::move(head) + "module one;\n";
  for (int at = 0; at < count; ++at) text += item(at) + (one_line ? " " : "\n");
  return text + "\nendmodule\n";
}

// The colours of a module written on one line, as a multiple of the same module with one item a line, measured side
// by side in each iteration: 1 when the cost is linear in the text. Argument 0: 100,000 declarations; 1: a chain of
// 80,000 `if ... else`; 2: the declarations below a comment that is not ASCII, whose columns are counted in UTF-16.
void server_semantic_tokens_one_line(benchmark::State& state) {
  const bool chain = state.range(0) == 1;
  const std::string head = state.range(0) == 2 ? "// r\xC3\xA9sum\xC3\xA9\n" : "";
  const int count = chain ? 80000 : 100000;
  const auto item = [&](int at) {
    const std::string n = std::to_string(at);
    return chain ? (at == 0 ? "initial " : "else ") + std::string("if (a == ") + n + ") x = " + n + ";"
                 : "wire w" + n + ";";
  };
  const vlog_semantic::workspace::WorkspaceIndex index;
  const auto document_of = [&](bool one_line) {
    return tarvex_server::state::Document::analysed(std::nullopt, module_of(head, count, one_line, item), index);
  };
  const tarvex_server::state::Document long_line = document_of(true);
  const tarvex_server::state::Document lines = document_of(false);
  double one = 0, many = 0;
  for (auto _ : state) {
    one += bench::seconds_of(
        [&] { benchmark::DoNotOptimize(tarvex_server::features::tokens::semantic_tokens(long_line)); });
    many +=
        bench::seconds_of([&] { benchmark::DoNotOptimize(tarvex_server::features::tokens::semantic_tokens(lines)); });
  }
  state.counters["one_line_s"] = one / static_cast<double>(state.iterations());
  state.counters["x_one_a_line"] = one / many;
}

}  // namespace

BENCHMARK(server_semantic_tokens)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(server_semantic_tokens_one_line)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
