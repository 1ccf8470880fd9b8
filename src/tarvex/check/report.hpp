// What a check run found in each file, and how that is told.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/console.hpp"
#include "vlog_linter/violation.hpp"
#include "vlog_linter/waiver_file.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex {

// Why a file could not be checked completely, under a name of its own as if a rule had found it.
struct FileError {
  // Each of these names its kind of error in the JSON output.
  static constexpr std::string_view Read = "read-error", Lex = "lex-error", Parse = "parse-error", Fix = "fix-error",
                                    Internal = "internal-error", Write = "write-error";

  std::string_view rule;
  std::string message;
  std::optional<vlog_parser::LineCol> at;  // where a text stopped lexing or parsing
};

// One linted file, or one waiver file with directives that waived nothing.
struct Report {
  std::string name;                  // the path as given, byte for byte, so that the file can be found by it
  vlog_parser::LineIndex lines{""};  // of the text that the findings point into
  std::vector<vlog_linter::Violation> violations;
  vlog_linter::WaiverUse waivers_used;
  // Why the file could not be checked completely: the first, then the parse errors of later faults, each where the
  // parser was in step again.
  std::vector<FileError> errors;
  std::size_t fixed = 0;
  bool unwritten = false;             // checked, but its fixes could not be written
  std::vector<std::string> warnings;  // what the write of its fixes left behind
  // The findings as the run prints them, once `print` made them: text lines, or JSON objects joined by commas.
  std::string printed;

  // A file of which nothing is known.
  static Report failed(std::string name, FileError error);

  // So that the worker which linted the file prints its findings, and not the one thread that tells them all.
  void print(bool json);
};

// Prints the findings of all reports in their order, then their errors and a summary. The exit code counts only
// what is left: fixed findings are no longer in the reports.
ExitCode finish(bool json, std::span<Report> reports, Console& console);

// What the JSON output is when the run stops before it checks any file, for `message`: one entry without a file.
std::string stopped_run_json(std::string_view message);

}  // namespace tarvex
