#include "vlog_refactor/check/overlaps.hpp"

#include <algorithm>

namespace vlog_refactor::check {

using vlog_parser::TextRange;

RangeOverlaps::RangeOverlaps(std::vector<TextRange> ranges) : ranges_(std::move(ranges)) {
  std::ranges::sort(ranges_, {}, &TextRange::start);
  max_end_.reserve(ranges_.size());
  std::uint32_t max_end = 0;
  for (const TextRange& range : ranges_) max_end_.push_back(max_end = std::max(max_end, range.end));
}

bool RangeOverlaps::any(TextRange range) const {
  // Among the ranges that start before this one ends, the one that ends last overlaps it if any does.
  const auto end = std::ranges::lower_bound(ranges_, range.end, {}, &TextRange::start) - ranges_.begin();
  return end > 0 && max_end_[end - 1] > range.start;
}

}  // namespace vlog_refactor::check
