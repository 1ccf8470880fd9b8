// One run of rules over one file.
#pragma once

#include <vector>

#include "vlog_linter/context.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/violation.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace vlog_linter {

struct LintResult {
  std::vector<Violation> violations;  // ascending by range, then by the rule's name
  WaiverUse waivers_used;
};

// What the rules find, less what a comment or a waiver file waives. When `unused-waiver` is among them, the waiver
// comments that are faulty or did nothing are findings too. A text that does not parse, or even lex, is linted as
// far as it goes:
//
//     const ParsedSource source = ParsedSource::parse(text);
//     const LintResult result = lint_with(LintContext(source, settings), rules, waivers);
LintResult lint_with(const LintContext& context, RuleList rules, const ExternalWaivers& external = {});

}  // namespace vlog_linter
