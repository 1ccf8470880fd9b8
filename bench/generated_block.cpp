// The generated register block, once and eight times in one file, through what each program does with a file, and
// the default rules over the sources below the directory. For the block also the memory at its peak and the system
// time.
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench/bench.hpp"
#include "bench/memory.hpp"
#include "bench/register_block.hpp"
#include "vlog_formatter/format.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_parser/parser.hpp"

namespace {

using bench::Source;
using vlog_linter::Sight;

const std::string& block(std::int64_t copies) {
  static const std::string once = bench::register_block(1);
  static const std::string eight = bench::register_block(8);
  return copies == 1 ? once : eight;
}

double cpu_seconds(timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Runs `work` once more, for the memory it holds at its peak, in bytes for each byte of `text`, and the share of its
// time that the system spent on it, mostly in giving it fresh pages.
void report_memory(benchmark::State& state, std::string_view text, base::FunctionRef<void()> work) {
  const bench::HeldMemory held;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  work();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const double system = cpu_seconds(after.ru_stime) - cpu_seconds(before.ru_stime);
  const double user = cpu_seconds(after.ru_utime) - cpu_seconds(before.ru_utime);
  state.counters["peak_per_byte"] = held.peak_bytes() / static_cast<double>(text.size());
  state.counters["system_share"] = system / (system + user);
}

void parse_block(benchmark::State& state) {
  const std::string& text = block(state.range(0));
  const std::string_view texts[] = {text};
  bench::measure(state, texts, [&] { benchmark::DoNotOptimize(vlog_parser::parse_source(text)); });
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(parse_block)->Arg(1)->Arg(8);

void format_and_verify_block(benchmark::State& state) {
  const std::string& text = block(state.range(0));
  if (const auto refused = format_text(text, vlog_formatter::Config{}); !refused) {
    return state.SkipWithError(refused.error().to_string().c_str());
  }
  const std::string_view texts[] = {text};
  const auto work = [&] { benchmark::DoNotOptimize(format_text(text, vlog_formatter::Config{})); };
  bench::measure(state, texts, work);
  report_memory(state, text, work);
}
BENCHMARK(format_and_verify_block)->Arg(1)->Arg(8);

std::size_t lint(std::string_view text, vlog_linter::RuleList rules) {
  const vlog_linter::ParsedSource source = vlog_linter::ParsedSource::parse(text);
  return vlog_linter::lint_with(vlog_linter::LintContext(source), rules).violations.size();
}

void lint_block(benchmark::State& state) {
  const std::string& text = block(state.range(0));
  const auto rules = *vlog_linter::select_rules({}, {}, Sight::OneFile);
  const std::string_view texts[] = {text};
  const auto work = [&] { benchmark::DoNotOptimize(lint(text, rules)); };
  bench::measure(state, texts, work);
  report_memory(state, text, work);
}
BENCHMARK(lint_block)->Arg(1)->Arg(8);

// Each file alone, as `check` with one file named lints it.
void lint_with_default_rules(benchmark::State& state) {
  const auto rules = *vlog_linter::select_rules({}, {}, Sight::OneFile);
  bench::measure_each(state, [&](const Source& source) { benchmark::DoNotOptimize(lint(source.text, rules)); });
}
BENCHMARK(lint_with_default_rules);

}  // namespace
