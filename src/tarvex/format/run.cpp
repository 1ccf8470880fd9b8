#include "tarvex/format/run.hpp"

#include <fmt/core.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/os/thread.hpp"
#include "tarvex/format/report.hpp"
#include "tarvex/gather.hpp"
#include "tarvex/pool.hpp"
#include "tarvex/until_exit.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_core/cache.hpp"
#include "tarvex_core/diff.hpp"
#include "tarvex_settings/formatter_config.hpp"

namespace tarvex {
namespace {

using base::Result;
using tarvex_core::Cache;
using enum FileResult::Outcome;

// What is done with a formatted text.
enum class Action { Write, Print, Diff, Check };

Action action_for(const Options& options) {
  if (options.to_stdout && !options.reads_stdin()) return Action::Print;
  if (options.diff) return Action::Diff;
  if (options.check) return Action::Check;
  return options.reads_stdin() ? Action::Print : Action::Write;
}

FileResult failed(std::string name, FormatErrorInfo error) {
  return {.name = std::move(name), .outcome = Failed, .error = std::move(error)};
}

// The result of a print or a check, which need not see the input.
FileResult judged(std::string name, std::string_view formatted, bool changed, Action action) {
  FileResult result{.name = std::move(name), .outcome = changed ? Changed : Unchanged};
  if (action == Action::Print) result.output = formatted;
  if (action == Action::Check && changed) result.output = fmt::format("would reformat: {}\n", result.name);
  return result;
}

// The result of any action but a write, which the caller adds.
FileResult compared(std::string name, std::string_view text, std::string_view formatted, Action action) {
  FileResult result = judged(std::move(name), formatted, formatted != text, action);
  if (action == Action::Diff) result.output = tarvex_core::unified_diff(result.name, text, formatted);
  return result;
}

tarvex_core::CacheEntry entry_for(std::uint64_t content_hash, const Job& job) {
  return {.content_hash = content_hash, .settings = tarvex_settings::settings_in_force(job.settings.formatter)};
}

// Whether the input is needed after it is formatted, beside the output and whether that differs.
bool needs_input(Action action, const Options& options) {
  return !options.lines.empty() || (action != Action::Print && action != Action::Check);
}

// A print or a check of a whole file hands its text to the formatter, which lets it go before verifying the output.
FileResult format_whole(std::string name, std::string text, const vlog_formatter::Config& config, Action action,
                        bool cached) {
  const auto formatted = format_contained_taken(std::move(text), config);
  if (!formatted) return failed(std::move(name), formatted.error());
  FileResult result = judged(std::move(name), formatted->text, formatted->changed, action);
  if (cached && !formatted->changed) result.verified_hash = base::fnv1a(formatted->text);
  return result;
}

FileResult format_file(const Job& job, const Options& options, const std::optional<Cache>& cache,
                       tarvex_core::Waits& waits) {
  const std::string& name = job.path.bytes();
  Result<std::string> text = job.read();
  if (!text) return failed(name, FormatErrorInfo::io(text.error()));
  if (cache && cache->vouches_for(job.path, entry_for(base::fnv1a(*text), job))) return {name, Cached};
  if (const Action action = action_for(options); !needs_input(action, options)) {
    return format_whole(name, *std::move(text), job.settings.formatter, action, cache.has_value());
  }

  const auto formatted = format_contained(*text, job.settings.formatter, options.lines);
  if (!formatted) return failed(name, formatted.error());

  const Action action = action_for(options);
  FileResult result = compared(name, *text, *formatted, action);
  if (result.outcome == Changed) {
    if (action != Action::Write) return result;
    const Result<tarvex_core::Leftovers> written = tarvex_core::rewrite_atomic(job.path, *text, *formatted, waits);
    if (!written) return failed(name, FormatErrorInfo::io(written.error()));
    for (const tarvex_core::Leftover& leftover : *written) {
      result.warnings.push_back(leftover.sentence(leftover.path.display()));
    }
  }
  if (cache) result.verified_hash = base::fnv1a(*formatted);
  return result;
}

std::optional<Cache> load_cache(const Options& options) {
  if (options.no_cache || options.to_stdout || !options.lines.empty()) return std::nullopt;
  return Cache::load(options.cache_dir);
}

void update_cache(Cache& cache, std::span<const Job> jobs, std::span<const FileResult> results) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (results[i].verified_hash) cache.record(jobs[i].path, entry_for(*results[i].verified_hash, jobs[i]));
  }
  cache.save();
}

Result<ExitCode> format_files(const Options& options, Console& console) {
  Batch batch = TRY(gather_batch(options, console));
  const std::span<const Job> jobs = batch.jobs;
  std::optional<Cache> cache = load_cache(options);
  std::vector<FileResult> results =
      batch.pool.map([&](std::size_t i) { return format_file(jobs[i], options, cache, *batch.waits); });
  if (cache) update_cache(*cache, jobs, results);

  const FormatReport report(results, options);
  report.print_results(console);
  report.print_json(console);
  if (!options.to_stdout) report.print_summary(console);
  const ExitCode code = report.exit_code();
  keep_until_exit(std::move(results), std::move(batch.jobs));
  return code;
}

FileResult format_stdin_text(std::string text, const Settings& settings, const Options& options) {
  if (const Action action = action_for(options); !needs_input(action, options)) {
    return format_whole(options.stdin_name(), std::move(text), settings.formatter, action, false);
  }
  const auto formatted = format_contained(text, settings.formatter, options.lines);
  if (!formatted) return failed(options.stdin_name(), formatted.error());
  return compared(options.stdin_name(), text, *formatted, action_for(options));
}

Result<ExitCode> format_stdin(const Options& options, Console& console) {
  StdinInput input = TRY(read_stdin(options));
  const FileResult result = input.text ? format_stdin_text(*std::move(input.text), input.settings, options)
                                       : failed(options.stdin_name(), FormatErrorInfo::io(input.text.error()));

  const FormatReport report({&result, 1}, options);
  if (input.text) {
    report.print_results(console);
  } else {
    console.error(input.unread());
  }
  report.print_json(console);
  return report.exit_code();
}

}  // namespace

Result<ExitCode> run_format(const Options& options, Console& console) {
  return options.reads_stdin() ? format_stdin(options, console) : format_files(options, console);
}

}  // namespace tarvex
