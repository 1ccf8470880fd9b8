// Any text is linted by every rule, and then fixed by all their fixes. A fix may leave findings, but never a text
// that parses worse than the one it was given.
#include "fuzz/fuzz.hpp"
#include "vlog_fixer/fix.hpp"
#include "vlog_linter/lint.hpp"

using namespace vlog_linter;

void fuzz_one(std::string_view text) {
  const ParsedSource source = ParsedSource::parse(text);
  const LintResult linted = lint_with(LintContext(source), all_rules());
  for (const Violation& violation : linted.violations) {
    base::ensure(violation.range.start <= violation.range.end && violation.range.end <= text.size(),
                 "a finding lies outside the text");
  }

  const auto lint = [](const ParsedSource& version) { return lint_with(LintContext(version), all_rules()); };
  const base::Result<vlog_fixer::FixedText> fixed = vlog_fixer::fix_text(source, lint, Applicability::Unsafe);
  if (!fixed) return;
  const ParsedSource after = ParsedSource::parse(fixed->text);
  base::ensure(after.lex_error.has_value() <= source.lex_error.has_value(), "a fix breaks the lexing");
  base::ensure(after.parse_errors <= source.parse_errors, "a fix leaves more parse errors");
}
