#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_linter/violation.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_linter {

// Lays waivers over the findings of one file. A generated file may have a finding and a waiver on every line, so a
// waiver costs two bisections, however many findings it covers.
class LineCover {
 public:
  LineCover(std::span<const Violation> findings, const vlog_parser::LineIndex& lines);

  // Covers the rule's findings that start on those lines, both included. False when there is none.
  bool add(std::string_view rule, std::uint32_t first_line, std::uint32_t last_line);
  // For each finding, whether anything covers it.
  std::vector<bool> covered() const;

 private:
  using Key = std::pair<std::string_view, std::uint32_t>;  // a rule and a line

  struct Entry {
    Key key;
    std::size_t finding = 0;
    std::size_t covered_until = 0;  // the end of the longest covered run of entries that starts here
  };

  std::vector<Entry> entries_;  // ascending by key
};

}  // namespace vlog_linter
