#include "vlog_linter/violation.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vlog_linter {
namespace {

using Edits = std::vector<const Edit*>;

// The edits in text order, or none when they cannot all be made: half a fix is worse than no fix.
Edits usable_edits(const Fix& fix, std::string_view text) {
  Edits edits;
  for (const Edit& edit : fix.edits) edits.push_back(&edit);
  std::ranges::stable_sort(edits, {}, &Edit::range);

  std::uint32_t previous_end = 0;
  for (const Edit* edit : edits) {
    const auto [start, end] = edit->range;
    if (start < previous_end || end < start) return {};
    if (!base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) return {};
    previous_end = end;
  }
  return edits;
}

}  // namespace

std::string_view word_of(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Style:
      break;
  }
  return "style";
}

std::string_view word_of(Applicability applicability) {
  return applicability == Applicability::Safe ? "safe" : "unsafe";
}

std::optional<Severity> severity_of(std::string_view word) {
  for (const Severity severity : Severities) {
    if (word_of(severity) == word) return severity;
  }
  return std::nullopt;
}

AppliedFixes apply_fixes(std::string_view text, std::span<const Violation> violations, Applicability up_to) {
  std::vector<Edits> fixes;
  for (const Violation& violation : violations) {
    if (!violation.fix || violation.fix->applicability > up_to) continue;
    if (Edits edits = usable_edits(*violation.fix, text); !edits.empty()) fixes.push_back(std::move(edits));
  }
  std::ranges::stable_sort(fixes, {}, [](const Edits& edits) { return edits.front()->range.start; });

  AppliedFixes applied;
  std::uint32_t copied = 0;
  for (const Edits& edits : fixes) {
    if (edits.front()->range.start < copied) continue;
    for (const Edit* edit : edits) {
      applied.text.append(TextRange{copied, edit->range.start}.slice(text)).append(edit->replacement);
      copied = edit->range.end;
    }
    ++applied.count;
  }
  applied.text.append(text.substr(copied));
  return applied;
}

}  // namespace vlog_linter
