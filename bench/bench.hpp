// What every benchmark uses: the sources below the directory that was named, and one way to report speed.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "base/function_ref.hpp"
#include "base/path.hpp"

namespace bench {

struct Source {
  base::Path path;
  std::string text;
};

// Sorted by path. Not all of them parse.
std::span<const Source> sources();

// Repeats `work`, which gets through `bytes` of source each time, and reports two figures in CPU time: `MB/s`, and
// `x_gzip`, how many times as long it takes as `gzip -6` took for as many bytes. Only the second can be compared
// between machines, or between runs on a busy one.
void measure(benchmark::State& state, std::size_t bytes, base::FunctionRef<void()> work);

// The same for work that takes the sources one by one.
void measure_each(benchmark::State& state, base::FunctionRef<void(const Source&)> work);

}  // namespace bench
