// A set of ranges that tells by bisection whether any of them overlaps a given one, for the checks that test every
// token or declaration of a file against the edits or the text left out.
#pragma once

#include <cstdint>
#include <vector>

#include "vlog_parser/span.hpp"

namespace vlog_refactor::check {

class RangeOverlaps {
 public:
  explicit RangeOverlaps(std::vector<vlog_parser::TextRange> ranges);

  bool any(vlog_parser::TextRange range) const;

 private:
  std::vector<vlog_parser::TextRange> ranges_;  // ascending by start
  std::vector<std::uint32_t> max_end_;          // the largest end among the ranges up to each one
};

}  // namespace vlog_refactor::check
