// Ranges of a text that may nest or overlap, sorted once, answering by bisection whether one of them holds a range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vlog_parser/span.hpp"

namespace vlog_refactor {

class Cover {
 public:
  explicit Cover(std::vector<vlog_parser::TextRange> ranges) : ranges_(std::move(ranges)) {
    std::ranges::sort(ranges_, {}, [](vlog_parser::TextRange r) { return std::pair(r.start, r.end); });
    std::uint32_t furthest = 0;
    for (const vlog_parser::TextRange r : ranges_) furthest_.push_back(furthest = std::max(furthest, r.end));
  }
  bool empty() const { return ranges_.empty(); }
  bool holds(vlog_parser::TextRange range) const {
    const auto after = std::ranges::upper_bound(ranges_, range.start, {}, &vlog_parser::TextRange::start);
    if (after == ranges_.begin()) return false;
    return furthest_[static_cast<std::size_t>(after - ranges_.begin()) - 1] >= range.end;
  }

 private:
  std::vector<vlog_parser::TextRange> ranges_;
  std::vector<std::uint32_t> furthest_;  // the furthest end of the ranges up to each
};

}  // namespace vlog_refactor
