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

// Also of a command line that is refused, so that a reader of the findings always gets JSON: the last
// `--output-format` of `tarvex check` decides, as when the line is read.
bool wants_json_findings(std::span<const std::string_view> arguments) {
  if (arguments.empty() || arguments.front() != "check") return false;
  bool json = false;
  for (std::size_t at = 1; at + 1 < arguments.size(); ++at) {
    if (arguments[at] == "--output-format") json = arguments[at + 1] == "json";
  }
  return json;
}

ExitCode run_and_report(std::span<const std::string_view> arguments, Console& console) {
  const Result<Result<ExitCode>, base::Thrown> outcome = base::contain([&] { return run(arguments, console); });
  // The findings are printed at the very end of a check, so one that stopped has printed none.
  const auto stopped = [&](const std::string& message) {
    console.error(message);
    if (wants_json_findings(arguments)) console.print(stopped_run_json(message));
  };
  if (!outcome) {
    stopped(outcome.error().sentence());
    // Memory is the system's to give, as a file is to read: a run that lacked it failed, and no invariant broke.
    return outcome.error().out_of_memory ? ExitCode::Error : ExitCode::Panic;
  }
  if (!*outcome) stopped(outcome->error());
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
