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

// One linted file, or one waiver file with directives that waived nothing.
struct Report {
  std::string name;
  vlog_parser::LineIndex lines{""};  // of the text that the findings point into
  std::vector<vlog_linter::Violation> violations;
  vlog_linter::WaiverUse waivers_used;
  std::optional<std::string> error;       // why the file could not be checked completely
  std::vector<std::string> later_errors;  // the parse errors of later faults, each where the parser was in step again
  std::size_t fixed = 0;
  bool unwritten = false;             // checked, but its fixes could not be written
  std::vector<std::string> warnings;  // what the write of its fixes left behind
  // The findings as the run prints them, once `print` made them: text lines, or JSON objects joined by commas.
  std::string printed;

  // A file of which nothing is known.
  static Report failed(std::string name, std::string error);

  // So that the worker which linted the file prints its findings, and not the one thread that tells them all.
  void print(bool json);
};

// Prints the findings of all reports in their order, then their errors and a summary. The exit code counts only
// what is left: fixed findings are no longer in the reports.
ExitCode finish(bool json, std::span<Report> reports, Console& console);

}  // namespace tarvex
