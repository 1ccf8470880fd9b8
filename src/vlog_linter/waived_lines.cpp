#include "vlog_linter/waived_lines.hpp"

#include <algorithm>
#include <utility>

namespace vlog_linter {
namespace {

constexpr auto RuleAndLine = [](const auto& entry) { return std::pair(entry.rule, entry.line); };

}  // namespace

WaivedLines::WaivedLines(std::span<const Violation> findings, const vlog_parser::LineIndex& lines) {
  for (const Violation& finding : findings) {
    entries_.push_back({finding.rule, lines.line_col(finding.range.start).line, entries_.size()});
  }
  std::ranges::sort(entries_, {}, RuleAndLine);
}

WaivedLines::Run WaivedLines::find(std::string_view rule, std::uint32_t first_line, std::uint32_t last_line) const {
  const auto begin = std::ranges::lower_bound(entries_, std::pair(rule, first_line), {}, RuleAndLine);
  const auto end = std::ranges::upper_bound(begin, entries_.end(), std::pair(rule, last_line), {}, RuleAndLine);
  return {static_cast<std::size_t>(begin - entries_.begin()), static_cast<std::size_t>(end - entries_.begin())};
}

void WaivedLines::waive(Run run) {
  if (!run.empty()) entries_[run.begin].waived_up_to = std::max(entries_[run.begin].waived_up_to, run.end);
}

std::vector<bool> WaivedLines::flags() const {
  std::vector<bool> waived(entries_.size());
  for (std::size_t i = 0, end = 0; i < entries_.size(); ++i) {
    end = std::max(end, entries_[i].waived_up_to);
    waived[entries_[i].finding] = i < end;
  }
  return waived;
}

}  // namespace vlog_linter
