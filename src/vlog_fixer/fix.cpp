#include "vlog_fixer/fix.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "vlog_formatter/fence.hpp"

namespace vlog_fixer {
namespace {

using namespace vlog_linter;
using vlog_formatter::fence::Region;

constexpr int MaxPasses = 10;

// Text that no longer lexes has one diagnostic, yet it is worse than any that does.
std::size_t errors_after(const ParsedSource& before, const ParsedSource& after) {
  return after.lex_error ? before.parse_errors + 1 : after.parse_errors;
}

}  // namespace

bool touches_fence(std::span<const Region> regions, const Edit& edit) {
  const auto next = std::ranges::upper_bound(regions, edit.range.start, {}, &Region::end);
  return next != regions.end() && next->line_start < std::max(edit.range.start + 1, edit.range.end);
}

std::vector<Violation> outside_fences(std::string_view text, std::span<const Violation> violations) {
  std::vector<Violation> fixable;
  std::ranges::copy_if(violations, std::back_inserter(fixable), [](const Violation& v) { return v.fix.has_value(); });
  if (fixable.empty()) return fixable;

  return outside_fences(vlog_formatter::fence::protected_regions(text), fixable);
}

std::vector<Violation> outside_fences(std::span<const Region> regions, std::span<const Violation> violations) {
  std::vector<Violation> fixable;
  std::ranges::copy_if(violations, std::back_inserter(fixable), [&](const Violation& violation) {
    return violation.fix &&
           std::ranges::none_of(violation.fix->edits, [&](const Edit& edit) { return touches_fence(regions, edit); });
  });
  return fixable;
}

base::Result<FixedText> fix_text(const ParsedSource& source, Linter lint, Applicability up_to) {
  FixedText result{.text = std::string(source.text()), .lint = lint(source)};
  std::size_t errors = source.parse_errors;
  bool lexes = !source.lex_error;

  for (int pass = 0; pass < MaxPasses && lexes; ++pass) {
    AppliedFixes applied = apply_fixes(result.text, outside_fences(result.text, result.lint.violations), up_to);
    if (applied.count == 0) break;
    result.text = std::move(applied.text);
    result.fixed += applied.count;

    const ParsedSource fixed = ParsedSource::parse(result.text);
    errors = errors_after(source, fixed);
    lexes = !fixed.lex_error;
    LintResult again = lint(fixed);
    result.lint.violations = std::move(again.violations);
    result.lint.waivers_used.merge(again.waivers_used);
  }

  if (errors > source.parse_errors) {
    return base::fail(
        fmt::format("its fixes would leave {} parse errors where it had {}", errors, source.parse_errors));
  }
  return result;
}

}  // namespace vlog_fixer
