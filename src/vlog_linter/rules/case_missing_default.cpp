#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace case_missing_default {

void check(const LintContext& context, Findings& findings) {
  // After a missing `end` or a failed item the parser may read the items of a `case` as statements of their own.
  for (const ast::Stmt& stmt : context.stmts()) {
    if (const auto* choice = stmt.get_if<ast::Case>();
        choice && !has_default(*choice) && context.parsed_cleanly_at(stmt.range.start)) {
      findings.report(header_range(context, stmt.range, *choice->selector),
                      fmt::format("`{}` statement has no `default` branch", spelling(choice->keyword)));
    }
  }
  for (const ast::Item& item : context.items()) {
    if (const auto* choice = item.get_if<ast::GenCase>();
        choice && !has_default(*choice) && context.parsed_cleanly_at(item.range.start)) {
      findings.report(header_range(context, item.range, *choice->selector), "generate `case` has no `default` branch");
    }
  }
}

}  // namespace case_missing_default

const Rule CaseMissingDefault{
    .name = "case-missing-default",
    .summary = "give every case statement a default branch",
    .severity = Severity::Warning,
    .doc = R"(A `case` without a `default` does nothing for the values it does not list, `x` and `z` among them. In
combinational logic that is a latch, and elsewhere it hides the state nobody expected. A `default` says what should
happen, even if it is only `default: ;`.

Every `case`, `casez` and `casex` is judged, **also a `unique` or `priority` one and one that lists every value**,
and so is a generate `case`. A `randcase` is left alone, and so is, in a file whose parse went wrong, every
`case` but those of the modules it read cleanly. There is no fix, since only the author knows what the branch
should do.)",
    .default_on = true,
    .check = case_missing_default::check,
};

}  // namespace vlog_linter::rules
