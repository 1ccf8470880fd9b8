#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {

const Rule UnusedWaiver{
    .name = "unused-waiver",
    .summary = "remove waivers that no longer suppress anything",
    .severity = Severity::Style,
    .doc = R"(A waiver outlives the code it was written for, and then hides the next real finding on its line. This
rule reports a waiver comment or a line of a waiver file that suppressed nothing, **but only when the rule it names
was part of the run**. A line of a waiver file is judged only where the run may hold every file it waives:
`tarvex check` over the directory of a configuration judges every line of the waiver files that it names, and a check
of named files or of standard input, as a pre-commit hook makes, none of them. In a file of `--waiver-file` or of an
editor's settings, a line with a `--location` is judged once the run held a file that it matches.

It also reports a waiver comment that does not name exactly one rule, a `waive-stop` without its `waive-start`, and
a `tarvex:` waiver for a rule that does not exist. A `verilog_lint:` waiver may name any rule, since it may be meant
for another tool. There is no fix: the waiver may have been meant for a neighbouring line.)",
    .default_on = true,
    // Only the run knows which waivers were used, so `lint_with` makes these findings.
    .check = [](const LintContext&, Findings&) {},
};

}  // namespace vlog_linter::rules
