#include "vlog_parser/parser.hpp"

#include "bench/bench.hpp"

namespace {

using bench::Source;

// Of the text, its tokens and its tree together, for each byte of the text.
double memory_per_byte() {
  std::size_t memory = 0;
  std::size_t bytes = 0;
  for (const Source& source : bench::sources()) {
    const auto tokens = vlog_parser::tokenize(source.text);
    if (!tokens) continue;
    memory += tokens->source->owned.capacity() + tokens->source->side.bytes_reserved() +
              tokens->tokens.size() * sizeof(vlog_parser::Token) +
              vlog_parser::parse_tolerant(*tokens).file.arena.bytes_reserved();
    bytes += source.text.size();
  }
  return static_cast<double>(memory) / bytes;
}

void lex(benchmark::State& state) {
  bench::measure_each(state,
                      [](const Source& source) { benchmark::DoNotOptimize(vlog_parser::tokenize(source.text)); });
}
BENCHMARK(lex);

void lex_and_parse(benchmark::State& state) {
  bench::measure_each(state,
                      [](const Source& source) { benchmark::DoNotOptimize(vlog_parser::parse_source(source.text)); });
  state.counters["memory/byte"] = memory_per_byte();
}
BENCHMARK(lex_and_parse);

void lex_and_parse_tolerantly(benchmark::State& state) {
  bench::measure_each(
      state, [](const Source& source) { benchmark::DoNotOptimize(vlog_parser::parse_source_tolerant(source.text)); });
}
BENCHMARK(lex_and_parse_tolerantly);

}  // namespace
