#include "bench/bench.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <sys/resource.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "bench/program_run.hpp"
#include "tarvex_core/patterns.hpp"

namespace bench {
namespace {

std::vector<Source> all_sources;
std::vector<std::string_view> all_texts;
std::size_t total_bytes = 0;

base::Path source_root;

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
  for (const Source& source : all_sources) all_texts.push_back(source.text);
}

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<double> time_gzip_once(std::span<const std::string_view> texts) {
  const double before = children_cpu_seconds();
  std::FILE* const gzip = popen("gzip -6 >/dev/null", "w");
  if (!gzip) return std::nullopt;
  for (const std::string_view text : texts) std::fwrite(text.data(), 1, text.size(), gzip);
  if (pclose(gzip) != 0) return std::nullopt;
  return children_cpu_seconds() - before;
}

// The median of three runs, against a moment of other work on the machine.
std::optional<double> time_gzip(std::span<const std::string_view> texts) {
  std::vector<double> runs;
  for (int run = 0; run < 3; ++run) {
    const std::optional<double> seconds = time_gzip_once(texts);
    if (!seconds) return std::nullopt;
    runs.push_back(*seconds);
  }
  std::ranges::sort(runs);
  return runs[1];
}

base::Result<void> prepare(const char* directory) {
  // Each benchmark finds the allocator as the command line sets it at its start, whichever ran before it.
  base::os::reuse_freed_memory();
  if (!base::os::is_directory(directory)) return base::fail(fmt::format("`{}` is not a directory", directory));
  load_sources(directory);
  source_root = base::os::identity(base::Path(directory));
  if (total_bytes == 0) return base::fail(fmt::format("no Verilog sources below `{}`", directory));
  const std::optional<double> seconds = time_gzip(all_texts);
  if (!seconds) return base::fail("cannot run gzip");

  benchmark::AddCustomContext("sources", fmt::format("{} files, {:.1f} MB", all_sources.size(), total_bytes / 1e6));
  benchmark::AddCustomContext("gzip -6", fmt::format("{:.1f} MB/s at the start", total_bytes / 1e6 / *seconds));
  return {};
}

}  // namespace

std::span<const Source> sources() { return all_sources; }

const base::Path& root() { return source_root; }

const Source& largest_source(std::size_t max_lines) {
  const Source* best = &sources().front();
  std::size_t best_lines = 0;
  for (const Source& source : sources()) {
    const auto lines = static_cast<std::size_t>(std::ranges::count(source.text, '\n'));
    if (lines > best_lines && lines <= max_lines) {
      best = &source;
      best_lines = lines;
    }
  }
  return *best;
}

double seconds_of(base::FunctionRef<void()> work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(benchmark::State& state, std::span<const std::string_view> texts, base::FunctionRef<void()> work) {
  const std::clock_t start = std::clock();
  while (state.KeepRunning()) work();
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / state.iterations();
  std::size_t bytes = 0;
  for (const std::string_view text : texts) bytes += text.size();
  state.counters["MB/s"] = bytes / 1e6 / seconds;
  if (const std::optional<double> gzip_seconds = time_gzip(texts)) {
    state.counters["x_gzip"] = seconds / *gzip_seconds;
  } else {
    state.SkipWithError("cannot run gzip");
  }
}

void measure_each(benchmark::State& state, base::FunctionRef<void(const Source&)> work) {
  measure(state, all_texts, [work] { std::ranges::for_each(all_sources, work); });
}

}  // namespace bench

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == bench::RunnerFlag) return bench::run_and_report(argv + 2);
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
