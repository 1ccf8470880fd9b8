#include "tarvex/format/report.hpp"

#include <algorithm>
#include <vector>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex/json.hpp"

namespace tarvex {
namespace {

using enum FileResult::Outcome;

std::size_t count(std::span<const FileResult> results, FileResult::Outcome outcome) {
  return std::ranges::count(results, outcome, &FileResult::outcome);
}

std::string json_error(const std::optional<FormatErrorInfo>& error) {
  if (!error) return "null";
  const auto or_null = [](std::optional<std::uint32_t> number) { return number ? std::to_string(*number) : "null"; };
  return fmt::format(R"({{"category":"{}","line":{},"column":{},"message":{}}})", error->category, or_null(error->line),
                     or_null(error->column), json::quote(error->message));
}

struct Counts {
  std::size_t changed = 0, unchanged = 0, cached = 0, failed = 0;
};

std::string json_report(std::string_view status, ExitCode code, Counts counts, std::string_view entries) {
  return fmt::format(R"({{"status":"{}","exit_code":{},)"
                     R"("summary":{{"changed":{},"unchanged":{},"cached":{},"errors":{}}},"files":[{}]}})"
                     "\n",
                     status, std::to_underlying(code), counts.changed, counts.unchanged, counts.cached, counts.failed,
                     entries);
}

}  // namespace

std::string stopped_format_json(std::string_view message, ExitCode code) {
  const FormatErrorInfo error{.category = "run-error", .message = base::to_valid_utf8(message)};
  const std::string entry =
      fmt::format(R"({{"filename":null,"status":"error","cached":false,"error":{}}})", json_error(error));
  return json_report("error", code, {.failed = 1}, entry);
}

FormatReport::FormatReport(std::span<const FileResult> results, const Options& options)
    : results_(results),
      json_(options.json),
      check_only_(options.check || options.diff),
      changed_(count(results, Changed)),
      cached_(count(results, Cached)),
      unchanged_(count(results, Unchanged) + cached_),
      failed_(count(results, Failed)) {}

void FormatReport::print_results(Console& console) const {
  for (const FileResult& result : results_) {
    if (!json_) console.print(result.output);
    for (const std::string& warning : result.warnings) console.warning(warning);
    if (result.error) console.error(fmt::format("{}: {}", result.name, result.error->display));
  }
}

void FormatReport::print_summary(Console& console) const {
  std::vector<std::string> parts;
  const auto mention = [&](std::size_t files, std::string_view what) {
    if (files > 0) parts.push_back(fmt::format("{} {}", counted(files, "file"), what));
  };
  mention(changed_, check_only_ ? "would be reformatted" : "reformatted");
  mention(unchanged_, "left unchanged");
  mention(cached_, "from cache");
  mention(failed_, "failed to format");
  console.summary(parts);
}

ExitCode FormatReport::exit_code() const {
  if (failed_ > 0) return ExitCode::Error;
  return changed_ > 0 && check_only_ ? ExitCode::Findings : ExitCode::Clean;
}

void FormatReport::print_json(Console& console) const {
  if (!json_) return;
  std::vector<std::string> entries;
  entries.reserve(results_.size());
  for (const FileResult& result : results_) entries.push_back(json_entry(result));
  const std::string_view status = failed_ > 0 ? "error" : changed_ > 0 ? changed_status() : "ok";
  console.print(json_report(status, exit_code(), {changed_, unchanged_, cached_, failed_}, base::join(entries, ",")));
}

std::string FormatReport::json_entry(const FileResult& result) const {
  const std::string_view statuses[] = {"unchanged", "cached", changed_status(), "error"};
  return fmt::format(R"({{{},"status":"{}","cached":{},"error":{}}})", json::filename_member(result.name),
                     statuses[std::to_underlying(result.outcome)], result.outcome == Cached, json_error(result.error));
}

}  // namespace tarvex
