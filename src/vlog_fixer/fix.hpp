// Applies the linter's fixes to a text. It is a library of its own because the fences are the formatter's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/result.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_linter/lint.hpp"

namespace vlog_fixer {

// The findings of `text` whose fix touches no format-off region.
std::vector<vlog_linter::Violation> outside_fences(std::string_view text,
                                                   std::span<const vlog_linter::Violation> violations);
// The same for regions already known. A region begins at the start of its marker's line, since a fix there would
// change the indentation that the fence keeps.
std::vector<vlog_linter::Violation> outside_fences(std::span<const vlog_formatter::fence::Region> regions,
                                                   std::span<const vlog_linter::Violation> violations);

// Whether an edit writes into a region; an insertion counts as touching the byte that follows it. The regions are
// sorted and apart, as `protected_regions` gives them.
bool touches_fence(std::span<const vlog_formatter::fence::Region> regions, const vlog_linter::Edit& edit);

struct FixedText {
  std::string text;
  std::size_t fixed = 0;         // the number of fixes applied
  vlog_linter::LintResult lint;  // what is left in `text`, and the waivers that any pass used
};

// How a caller lints each version of the text. What its oracle knows of the file itself may change with the text.
using Linter = base::FunctionRef<vlog_linter::LintResult(const vlog_linter::ParsedSource&)>;

// Lints, fixes and lints again until nothing is left to fix, but at most ten times. A text that does not lex is
// only linted, since nothing tells its strings from its code. Fails rather than give a text that parses worse.
base::Result<FixedText> fix_text(const vlog_linter::ParsedSource& source, Linter lint,
                                 vlog_linter::Applicability up_to);

}  // namespace vlog_fixer
