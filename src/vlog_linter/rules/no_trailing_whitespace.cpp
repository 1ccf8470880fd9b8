#include "base/ascii.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace no_trailing_whitespace {

void check(const LintContext& context, Findings& findings) {
  const std::string_view text = context.text();
  for (const TextRange line : context.line_ranges()) {
    TextRange run = TextRange::empty_at(line.end);
    while (run.start > line.start && base::is_blank(text[run.start - 1])) --run.start;
    if (run.empty() || overlaps_string(context, run)) continue;
    findings.report(run, "trailing whitespace", context.lexed() ? Edits{Edit::remove(run)} : Edits{});
  }
}

}  // namespace no_trailing_whitespace

const Rule NoTrailingWhitespace{
    .name = "no-trailing-whitespace",
    .summary = "no whitespace at the end of a line",
    .severity = Severity::Style,
    .doc = R"(Blanks at the end of a line cannot be seen, but a diff sees them: the next editor that strips them
turns an untouched line into a change to review, and into a merge conflict.

Spaces and tabs directly before a line feed or the end of the file are reported, also in comments and on lines that
hold nothing else. Those **inside a string** are left alone, and so are those before a carriage return. The fix
deletes them and is safe. A file that does not lex gets no fix, since its strings cannot be told from its code.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = no_trailing_whitespace::check,
};

}  // namespace vlog_linter::rules
