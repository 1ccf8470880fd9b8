// What every benchmark uses: the sources below the directory that was named, and one way to report speed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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
// The directory they were found below.
const base::Path& root();
// The source with the most lines, among those of at most `max_lines`.
const Source& largest_source(std::size_t max_lines);

// The wall-clock seconds that `work` takes.
double seconds_of(base::FunctionRef<void()> work);

// Repeats `work`, which gets through `texts` each time, and reports two figures in CPU time: `MB/s`, and `x_gzip`,
// how many times as long it takes as `gzip -6` takes for the same bytes. gzip is timed right after the work, so that
// on a busy machine both meet the same load; only the second figure can be compared between machines or runs.
void measure(benchmark::State& state, std::span<const std::string_view> texts, base::FunctionRef<void()> work);

// The same for work that takes the sources one by one.
void measure_each(benchmark::State& state, base::FunctionRef<void(const Source&)> work);

}  // namespace bench
