// How the cost of a structural refactoring grows with the project: adding a port to a module instantiated 1,000
// times across 200 files, and extracting one block out of a module of 20,000 lines, then in projects twice, four
// and eight times as large. The cost should grow linearly.
#include <fmt/format.h>

#include "bench/bench.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/ports/add.hpp"

namespace {

using vlog_refactor::scope::Source;

// 200 × scale files, each instantiating `leaf` five times by name.
std::vector<Source> instantiating_project(std::size_t scale) {
  std::vector<Source> sources{{base::Path("leaf.sv"), "module leaf (\n  input clk,\n  input d\n);\nendmodule\n"}};
  for (std::size_t file = 0; file < 200 * scale; ++file) {
    std::string text = fmt::format("module user_{} (input clk, input d);\n", file);
    for (std::size_t instance = 0; instance < 5; ++instance) {
      text += fmt::format("  leaf u{} (\n    .clk(clk),\n    .d(d)\n  );\n", instance);
    }
    text += "endmodule\n";
    sources.push_back({base::Path(fmt::format("user_{:05}.sv", file)), std::move(text)});
  }
  return sources;
}

void add_port_to_many_instances(benchmark::State& state) {
  const std::vector<Source> sources = instantiating_project(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto result = vlog_refactor::ports::add_port(sources, vlog_refactor::ports::find::Named{"leaf"}, "input en");
    if (!result) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.counters["instances"] = static_cast<double>(1000 * state.range(0));
}
BENCHMARK(add_port_to_many_instances)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A module of 20,000 × scale lines: registers, each with a comment, its declaration, its next value and its flop,
// and one accumulator in the middle that the extraction moves.
std::string long_module(std::size_t scale) {
  const std::size_t registers = 5000 * scale;
  std::string text = "module wide (\n  input clk,\n  input [7:0] d,\n  output [7:0] q\n);\n";
  for (std::size_t r = 0; r < registers; ++r) {
    if (r == registers / 2) text += "  reg [7:0] acc;\n  always @(posedge clk) acc <= acc + d;\n";
    text += fmt::format(
        "  // register {0}\n  reg [7:0] r{0};\n  wire [7:0] n{0} = r{0} ^ d;\n  always @(posedge clk) r{0} <= n{0};\n",
        r);
  }
  text += "  assign q = acc ^ r0;\nendmodule\n";
  return text;
}

void extract_from_a_long_module(benchmark::State& state) {
  const std::vector<Source> sources{{base::Path("wide.sv"), long_module(static_cast<std::size_t>(state.range(0)))}};
  const std::string& text = sources.front().text;
  const auto start = static_cast<std::uint32_t>(text.find("always @(posedge clk) acc"));
  const auto end = static_cast<std::uint32_t>(text.find(';', start) + 1);
  for (auto _ : state) {
    auto result = vlog_refactor::extract::extract_module(sources, {base::Path("wide.sv"), start, end}, {"accumulate"});
    if (!result) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.counters["lines"] = static_cast<double>(std::ranges::count(text, '\n'));
}
BENCHMARK(extract_from_a_long_module)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
