#include "bench/bench.hpp"
#include "vlog_formatter/format.hpp"

namespace {

using bench::Source;

void format_all(benchmark::State& state, const vlog_formatter::Config& config) {
  bench::measure_each(state, [&](const Source& source) { benchmark::DoNotOptimize(format_text(source.text, config)); });
}

// Two lexes, two parses and two renderings for each file that changes.
void format_and_verify(benchmark::State& state) { format_all(state, {}); }
BENCHMARK(format_and_verify);

// Up to six renderings more.
void format_automatically(benchmark::State& state) { format_all(state, {.automatic = true}); }
BENCHMARK(format_automatically);

}  // namespace
