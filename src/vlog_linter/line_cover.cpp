#include "vlog_linter/line_cover.hpp"

#include <algorithm>

namespace vlog_linter {

LineCover::LineCover(std::span<const Violation> findings, const vlog_parser::LineIndex& lines) {
  for (const Violation& finding : findings) {
    entries_.push_back({{finding.rule, lines.line_col(finding.range.start).line}, entries_.size()});
  }
  std::ranges::sort(entries_, {}, &Entry::key);
}

bool LineCover::add(std::string_view rule, std::uint32_t first_line, std::uint32_t last_line) {
  const auto first = std::ranges::lower_bound(entries_, Key{rule, first_line}, {}, &Entry::key);
  const auto end = std::ranges::upper_bound(entries_, Key{rule, last_line}, {}, &Entry::key);
  if (first >= end) return false;
  first->covered_until = std::max<std::size_t>(first->covered_until, end - entries_.begin());
  return true;
}

std::vector<bool> LineCover::covered() const {
  std::vector<bool> covered(entries_.size());
  for (std::size_t i = 0, until = 0; i < entries_.size(); ++i) {
    until = std::max(until, entries_[i].covered_until);
    covered[entries_[i].finding] = i < until;
  }
  return covered;
}

}  // namespace vlog_linter
