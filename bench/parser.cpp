#include "bench/bench.hpp"
#include "vlog_parser/lexer.hpp"

namespace {

void lex(benchmark::State& state) {
  bench::measure_each(
      state, [](const bench::Source& source) { benchmark::DoNotOptimize(vlog_parser::tokenize(source.text)); });
}
BENCHMARK(lex);

}  // namespace
