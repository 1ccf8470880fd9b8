// The generated register block, once and eight times in one file, through what each program does with a file, and
// the default rules over the sources below the directory. For the block also the program's memory at its peak and
// its system time, from a run of the program itself, and how long the same run takes on eight threads instead of one.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "bench/memory.hpp"
#include "bench/program_run.hpp"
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

// The program as a user runs it on the block written to a file: its peak resident memory beyond what the same run
// takes on an empty file, in bytes for each byte of the block, and the share of its time that the system spent,
// mostly in giving it fresh pages. Beside it, the most that `work`, the same work in this process, holds of what it
// took from the allocator, without what the allocator keeps or wastes. One file is one job, so more threads must
// not make it slower: `threads8_over_1` is the wall time of a run on eight threads over that of a run on one.
void report_memory(benchmark::State& state, std::string_view text, base::FunctionRef<void()> work,
                   std::vector<std::string> arguments) {
  {
    const bench::HeldMemory held;
    work();
    state.counters["held_per_byte"] = held.peak_bytes() / static_cast<double>(text.size());
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / fmt::format("tarvex-bench-block-{}", base::os::process_id());
  std::filesystem::create_directories(folder);
  const std::string written = (folder / "block.sv").string();
  const std::string empty = (folder / "empty.sv").string();
  std::ofstream(written, std::ios::binary) << text;
  std::ofstream(empty, std::ios::binary).flush();
  arguments.push_back(empty);
  const std::optional<bench::ProgramRun> idle = bench::run_program("tarvex", arguments);
  arguments.back() = written;
  const std::optional<bench::ProgramRun> busy = bench::run_program("tarvex", arguments);
  std::ranges::find(arguments, "--threads")[1] = "8";
  const std::optional<bench::ProgramRun> threaded = bench::run_program("tarvex", arguments);
  std::filesystem::remove_all(folder);
  if (!idle || !busy || !threaded) return state.SkipWithError("the program did not run on the block");
  state.counters["threads8_over_1"] = threaded->wall_seconds / busy->wall_seconds;
  state.counters["peak_per_byte"] =
      (busy->peak_resident_bytes - idle->peak_resident_bytes) / static_cast<double>(text.size());
  state.counters["system_share"] = busy->system_seconds / (busy->system_seconds + busy->user_seconds);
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
  report_memory(state, text, work, {"--check", "--no-cache", "--threads", "1"});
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
  report_memory(state, text, work, {"check", "--threads", "1"});
}
BENCHMARK(lint_block)->Arg(1)->Arg(8);

// Each file alone, as `check` with one file named lints it.
void lint_with_default_rules(benchmark::State& state) {
  const auto rules = *vlog_linter::select_rules({}, {}, Sight::OneFile);
  bench::measure_each(state, [&](const Source& source) { benchmark::DoNotOptimize(lint(source.text, rules)); });
}
BENCHMARK(lint_with_default_rules);

}  // namespace
