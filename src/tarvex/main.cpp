#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "base/contain.hpp"
#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "base/version.hpp"
#include "tarvex/args.hpp"
#include "tarvex/check/report.hpp"
#include "tarvex/check/run.hpp"
#include "tarvex/console.hpp"
#include "tarvex/format/report.hpp"
#include "tarvex/format/run.hpp"
#include "tarvex/help.hpp"

namespace tarvex {
namespace {

using base::Result;

// The stack of the main thread is whatever the shell allows, which may be too little to parse on.
Result<ExitCode> run_on_large_stack(const Options& options, Console& console) {
  Result<ExitCode> outcome;
  Result<base::os::Thread> thread = base::os::Thread::start("tarvex", base::os::LargeStackSize, [&] {
    outcome = options.command == Command::Check ? run_check(options, console) : run_format(options, console);
  });
  if (!thread) return base::fail("could not start the worker thread: " + thread.error());
  thread->join();
  return outcome;
}

Result<ExitCode> run(std::span<const std::string_view> arguments, Console& console) {
  const Options options = TRY(parse_arguments(arguments));
  if (options.command == Command::Help) {
    console.print(HelpText);
  } else if (options.command == Command::Version) {
    console.print(fmt::format("tarvex {}\n", base::version()));
  } else {
    return run_on_large_stack(options, console);
  }
  return ExitCode::Clean;
}

// Which JSON document a run that stops must still print, also for a command line that is refused, so that a reader
// of the JSON always gets one: the last `--output-format` decides, as when the line is read.
enum class JsonWanted { None, Findings, FormatReport };

JsonWanted json_wanted(std::span<const std::string_view> arguments) {
  bool json = false;
  for (std::size_t at = 0; at + 1 < arguments.size(); ++at) {
    if (arguments[at] == "--output-format") json = arguments[at + 1] == "json";
  }
  if (!json) return JsonWanted::None;
  return arguments.front() == "check" ? JsonWanted::Findings : JsonWanted::FormatReport;
}

ExitCode run_and_report(std::span<const std::string_view> arguments, Console& console) {
  const Result<Result<ExitCode>, base::Thrown> outcome = base::contain([&] { return run(arguments, console); });
  // The findings are printed at the very end of a check, so one that stopped has printed none.
  const auto stopped = [&](const std::string& message, ExitCode code) {
    console.error(message);
    switch (json_wanted(arguments)) {
      case JsonWanted::None:
        break;
      case JsonWanted::Findings:
        console.print(stopped_run_json(message));
        break;
      case JsonWanted::FormatReport:
        console.print(stopped_format_json(message, code));
        break;
    }
  };
  if (!outcome) {
    // Memory is the system's to give, as a file is to read: a run that lacked it failed, and no invariant broke.
    const ExitCode code = outcome.error().out_of_memory ? ExitCode::Error : ExitCode::Panic;
    stopped(outcome.error().sentence(), code);
    return code;
  }
  if (!*outcome) stopped(outcome->error(), ExitCode::Error);
  return outcome->value_or(ExitCode::Error);
}

}  // namespace
}  // namespace tarvex

int main(int argc, char** argv) {
  base::os::survive_failed_writes();
  base::os::reuse_freed_memory();
  const std::vector<std::string_view> arguments(argv + (argc > 0), argv + argc);
  tarvex::Console console;
  return std::to_underlying(console.finish(tarvex::run_and_report(arguments, console)));
}
