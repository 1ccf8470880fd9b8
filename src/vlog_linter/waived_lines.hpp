#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vlog_linter/violation.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_linter {

// Works out which findings of one file a number of waivers cover. A generated file may have a finding and a waiver on
// every line, so each waiver costs a bisection, however many findings it covers.
class WaivedLines {
 public:
  // Findings that are neighbours in the order of rule and line.
  struct Run {
    std::size_t begin, end;

    bool empty() const { return begin == end; }
  };

  WaivedLines(std::span<const Violation> findings, const vlog_parser::LineIndex& lines);

  // The rule's findings that start on one of these lines.
  Run find(std::string_view rule, std::uint32_t first_line, std::uint32_t last_line) const;
  void waive(Run run);

  // For each finding, in the order they were given, whether it was waived.
  std::vector<bool> flags() const;

 private:
  struct Entry {
    std::string_view rule;
    std::uint32_t line;
    std::size_t finding;
    std::size_t waived_up_to = 0;  // the end of the longest waived run that begins here
  };

  std::vector<Entry> entries_;
};

}  // namespace vlog_linter
