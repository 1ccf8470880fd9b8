#include <algorithm>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace no_tabs {

// The runs of tabs in a line, less those in strings.
std::vector<TextRange> tab_runs(const LintContext& context, TextRange line) {
  const std::string_view text = context.text().substr(0, line.end);
  std::vector<TextRange> runs;
  for (std::size_t start = text.find('\t', line.start); start != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_not_of('\t', start), text.size());
    const TextRange run{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    if (!overlaps_string(context, run)) runs.push_back(run);
    start = text.find('\t', end);
  }
  return runs;
}

void check(const LintContext& context, Findings& findings) {
  if (!context.text().contains('\t')) return;
  for (const TextRange line : context.line_ranges()) {
    const std::vector<TextRange> runs = tab_runs(context, line);
    if (runs.empty()) continue;
    std::vector<Edit> edits;
    if (context.lexed()) {
      for (const TextRange run : runs) edits.push_back({run, std::string(run.size() * context.indent(), ' ')});
    }
    findings.report(runs.front(), "tab character; indent with spaces", std::move(edits));
  }
}

}  // namespace no_tabs

const Rule NoTabs{
    .name = "no-tabs",
    .summary = "use spaces, not tabs",
    .severity = Severity::Style,
    .doc = R"(A tab is as wide as each editor, terminal and review tool cares to make it, so what its author lined up
is ragged for everyone else. The formatter indents with spaces only.

Each line that holds a tab is reported once. **A tab inside a string is part of its value and is left alone**, also
in a macro's definition or arguments. The fix is safe: it replaces every tab of the line by as many spaces as one
step of indentation. A file that does not lex gets no fix, since its strings cannot be told from its code.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = no_tabs::check,
};

}  // namespace vlog_linter::rules
