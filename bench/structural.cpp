// How the cost of a structural refactoring grows with the project: adding a port to a module instantiated 1,000
// times across 200 files, then in projects twice, four and eight times as large. The cost should grow linearly.
#include <fmt/format.h>

#include "bench/bench.hpp"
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

}  // namespace
