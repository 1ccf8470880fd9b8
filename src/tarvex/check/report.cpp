#include "tarvex/check/report.hpp"

#include <iterator>

#include <fmt/compile.h>
#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex/json.hpp"

namespace tarvex {
namespace {

using vlog_linter::Violation;
using vlog_parser::LineCol;

void append_text_line(std::string& out, const Report& report, const Violation& violation) {
  const LineCol at = report.lines.line_col(violation.range.start);
  // Every finding prints a line: its format is read when this is compiled, not again at each line.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}:{}:{}: {}: {} [{}]\n"), report.name, at.line, at.col,
                 word_of(violation.severity), violation.message, violation.rule);
}

std::string json_position(LineCol at) { return fmt::format(R"({{"line":{},"column":{}}})", at.line, at.col); }

std::string json_fix(const std::optional<vlog_linter::Fix>& fix) {
  if (!fix) return "null";
  std::vector<std::string> edits;
  for (const vlog_linter::Edit& edit : fix->edits) {
    edits.push_back(fmt::format(R"({{"start":{},"end":{},"content":{}}})", edit.range.start, edit.range.end,
                                json::quote(edit.replacement)));
  }
  return fmt::format(R"({{"applicability":{},"edits":[{}]}})", json::quote(word_of(fix->applicability)),
                     base::join(edits, ","));
}

std::string json_object(const Report& report, const Violation& violation) {
  return fmt::format(R"({{{},"rule":{},"severity":{},"message":{},"location":{},"end_location":{},)"
                     R"("range":{{"start":{},"end":{}}},"fix":{}}})",
                     json::filename_member(report.name), json::quote(violation.rule),
                     json::quote(word_of(violation.severity)), json::quote(violation.message),
                     json_position(report.lines.line_col(violation.range.start)),
                     json_position(report.lines.line_col(violation.range.end)), violation.range.start,
                     violation.range.end, json_fix(violation.fix));
}

// The text output's line for the error, as standard error shows it after "error: ".
std::string error_line(const Report& report, const FileError& error) {
  if (!error.at) return fmt::format("{}: {}", report.name, error.message);
  const std::string_view kind = error.rule == FileError::Lex ? "lex error" : "parse error";
  return fmt::format("{}: {}: {}:{}: {}", report.name, kind, error.at->line, error.at->col, error.message);
}

// In the shape of a finding, so that a reader of the findings meets it; what is not known is null.
std::string json_error_object(std::optional<std::string_view> name, std::string_view rule, std::string_view message,
                              std::optional<LineCol> at) {
  const std::string position = at ? json_position(*at) : "null";
  return fmt::format(R"({{{},"rule":{},"severity":"error","message":{},"location":{},"end_location":{},)"
                     R"("range":null,"fix":null}})",
                     name ? json::filename_member(*name) : R"("filename":null)", json::quote(rule),
                     json::quote(base::to_valid_utf8(message)), position, position);
}

// Each report straight to the console, whose buffer is reused, rather than all of them joined in fresh memory first.
void print_findings(bool json, std::span<Report> reports, Console& console) {
  if (json) console.print("[");
  bool first = true;
  for (Report& report : reports) {
    // A report with findings has printed something.
    if (report.printed.empty()) report.print(json);
    if (report.printed.empty()) continue;
    if (json && !first) console.print(",");
    console.print(report.printed);
    first = false;
  }
  if (json) console.print("]\n");
}

}  // namespace

Report Report::failed(std::string name, FileError error) {
  Report report{.name = std::move(name)};
  report.errors.push_back(std::move(error));
  return report;
}

void Report::print(bool json) {
  printed.clear();
  for (const Violation& violation : violations) {
    if (!json) {
      append_text_line(printed, *this, violation);
      continue;
    }
    if (!printed.empty()) printed += ',';
    printed += json_object(*this, violation);
  }
  // Both formats tell the errors on standard error; the JSON output holds them as well.
  if (!json) return;
  for (const FileError& error : errors) {
    if (!printed.empty()) printed += ',';
    printed += json_error_object(name, error.rule, error.message, error.at);
  }
}

ExitCode finish(bool json, std::span<Report> reports, Console& console) {
  std::size_t violations = 0, fixed = 0, failed = 0, unwritten = 0;
  for (const Report& report : reports) {
    violations += report.violations.size();
    fixed += report.fixed;
    failed += !report.errors.empty() && !report.unwritten;
    unwritten += report.unwritten;
  }

  print_findings(json, reports, console);
  for (const Report& report : reports) {
    for (const std::string& warning : report.warnings) console.warning(warning);
    for (const FileError& error : report.errors) console.error(error_line(report, error));
  }
  std::vector<std::string> parts;
  if (violations > 0) parts.push_back("found " + counted(violations, "violation"));
  if (fixed > 0) parts.push_back("fixed " + counted(fixed, "violation"));
  if (failed > 0) parts.push_back(counted(failed, "file") + " could not be checked");
  if (unwritten > 0) parts.push_back(counted(unwritten, "file") + " could not be written");
  console.summary(parts);

  if (failed > 0 || unwritten > 0) return ExitCode::Error;
  return violations > 0 ? ExitCode::Findings : ExitCode::Clean;
}

std::string stopped_run_json(std::string_view message) {
  return "[" + json_error_object(std::nullopt, "run-error", message, std::nullopt) + "]\n";
}

}  // namespace tarvex
