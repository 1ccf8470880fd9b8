#include "bench/bench.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <sys/resource.h>

#include "base/os/files.hpp"
#include "tarvex_core/patterns.hpp"

namespace bench {
namespace {

std::vector<Source> all_sources;
std::size_t total_bytes = 0;
double gzip_seconds = 0;

void load_sources(const char* directory) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const base::Path path = entry.path().string();
    if (!tarvex_core::is_source(path)) continue;
    if (auto text = base::os::read_text(path)) {
      total_bytes += text->size();
      all_sources.push_back({.path = path, .text = std::move(*text)});
    }
  }
  std::ranges::sort(all_sources, {}, &Source::path);
}

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<double> time_gzip_once() {
  const double before = children_cpu_seconds();
  std::FILE* const gzip = popen("gzip -6 >/dev/null", "w");
  if (!gzip) return std::nullopt;
  for (const Source& source : all_sources) std::fwrite(source.text.data(), 1, source.text.size(), gzip);
  if (pclose(gzip) != 0) return std::nullopt;
  return children_cpu_seconds() - before;
}

// The median of three runs, since the machine may be busy with other work.
std::optional<double> time_gzip() {
  std::vector<double> runs;
  for (int run = 0; run < 3; ++run) {
    const std::optional<double> seconds = time_gzip_once();
    if (!seconds) return std::nullopt;
    runs.push_back(*seconds);
  }
  std::ranges::sort(runs);
  return runs[1];
}

base::Result<void> prepare(const char* directory) {
  if (!base::os::is_directory(directory)) return base::fail(fmt::format("`{}` is not a directory", directory));
  load_sources(directory);
  if (total_bytes == 0) return base::fail(fmt::format("no Verilog sources below `{}`", directory));
  const std::optional<double> seconds = time_gzip();
  if (!seconds) return base::fail("cannot run gzip");
  gzip_seconds = *seconds;

  benchmark::AddCustomContext("sources", fmt::format("{} files, {:.1f} MB", all_sources.size(), total_bytes / 1e6));
  benchmark::AddCustomContext("gzip -6", fmt::format("{:.1f} MB/s", total_bytes / 1e6 / gzip_seconds));
  return {};
}

}  // namespace

std::span<const Source> sources() { return all_sources; }

void measure(benchmark::State& state, std::size_t bytes, base::FunctionRef<void()> work) {
  const std::clock_t start = std::clock();
  while (state.KeepRunning()) work();
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / state.iterations();
  state.counters["MB/s"] = bytes / 1e6 / seconds;
  state.counters["x_gzip"] = seconds / (gzip_seconds * bytes / total_bytes);
}

void measure_each(benchmark::State& state, base::FunctionRef<void(const Source&)> work) {
  measure(state, total_bytes, [work] { std::ranges::for_each(all_sources, work); });
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const base::Result<void> prepared =
      argc == 2 ? bench::prepare(argv[1]) : base::fail(std::string("usage: tarvex_bench DIR [--benchmark_filter=...]"));
  if (!prepared) {
    fmt::print(stderr, "{}\n", prepared.error());
    return 2;
  }
  benchmark::SetDefaultTimeUnit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
