// One generated module at 1, 2, 4 and 8 times a size: where the cost is linear, MB/s stays the same.
#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "bench/bench.hpp"
#include "vlog_formatter/format.hpp"

namespace {

// What a generator writes: registers, a decoder, an instance and an assertion for each stage.
constexpr std::string_view Stage = R"(  /* stage {0} */
  logic [7:0] d{0}_q, d{0}_d;
  always_ff @(posedge clk or negedge rst_ni) begin
    if (!rst_ni) d{0}_q <= '0;
    else d{0}_q <= d{0}_d;
  end
  always_comb begin
    case (sel)
      2'd0: d{0}_d = a + {0};
      2'd1: d{0}_d = {{d{0}_q[3:0], d{0}_q[7:4]}};
      default: d{0}_d = d{0}_q;
    endcase
  end
  leaf u{0} (.a(d{0}_q[0]), .b(d{0}_d[1]), .y(y[{0}]));
  assert property (@(posedge clk) disable iff (!rst_ni) d{0}_q != 8'hff |-> ##1 d{0}_q != 8'h00);
)";

// About 4 MB of source at the largest scale.
constexpr int StagesPerScale = 1000;

enum class Lines { Many, One };

std::string generated(int scale, Lines lines) {
  std::string text = "module gen (input logic clk, rst_ni, input logic [1:0] sel, input logic [7:0] a, output y);\n";
  for (int stage = 0; stage < scale * StagesPerScale; ++stage) text += fmt::format(fmt::runtime(Stage), stage);
  text += "endmodule\n";
  // A netlist written on one line; the stages hold no line comment, so it means the same.
  if (lines == Lines::One) std::ranges::replace(text, '\n', ' ');
  return text;
}

void format_generated(benchmark::State& state, Lines lines) {
  const std::string text = generated(static_cast<int>(state.range(0)), lines);
  if (const auto refused = format_text(text, vlog_formatter::Config{}); !refused) {
    return state.SkipWithError(refused.error().to_string().c_str());
  }
  const std::string_view texts[] = {text};
  bench::measure(state, texts, [&] { benchmark::DoNotOptimize(format_text(text, vlog_formatter::Config{})); });
  state.counters["bytes"] = static_cast<double>(text.size());
}

void format_generated_lines(benchmark::State& state) { format_generated(state, Lines::Many); }
BENCHMARK(format_generated_lines)->RangeMultiplier(2)->Range(1, 8)->MinTime(1);

void format_generated_one_line(benchmark::State& state) { format_generated(state, Lines::One); }
BENCHMARK(format_generated_one_line)->RangeMultiplier(2)->Range(1, 8)->MinTime(1);

}  // namespace
