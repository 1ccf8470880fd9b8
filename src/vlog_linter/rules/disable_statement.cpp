#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace disable_statement {

// Of the whole file, ascending: scopes play no part.
std::vector<std::string_view> disableable(const LintContext& context) {
  std::vector<std::string_view> names;
  for (const ast::Stmt& stmt : context.stmts()) {
    if (const auto* block = stmt.get_if<ast::Block>(); block && block->label.name) {
      names.push_back(block->label.name->text);
    } else if (const auto* labeled = stmt.get_if<ast::Labeled>(); labeled && labeled->stmt->is<ast::Block>()) {
      names.push_back(labeled->label.text);
    }
  }
  for (const ast::Item& item : context.items()) {
    if (const ast::Subroutine* subroutine = item.subroutine()) names.push_back(subroutine->header.name.text);
  }
  std::ranges::sort(names);
  return names;
}

void check(const LintContext& context, Findings& findings) {
  const std::vector<std::string_view> names = disableable(context);
  for (const ast::Stmt& stmt : context.stmts()) {
    const auto* disable = stmt.get_if<ast::Disable>();
    // `fork` has no segment, and a path with several leads where the rule cannot follow.
    if (!disable || disable->target.segments.size() != 1) continue;
    const std::string_view target = disable->target.text;
    if (is_macro_name(target) || std::ranges::binary_search(names, target)) continue;
    findings.report(stmt.range, fmt::format("`disable {}` names no sequential block or task; write `disable fork` to "
                                            "stop forked processes",
                                            target));
  }
}

}  // namespace disable_statement

const Rule DisableStatement{
    .name = "disable-statement",
    .summary = "`disable` a sequential block or a task, and write `disable fork` for processes",
    .severity = Severity::Warning,
    .doc = R"(`disable` with the name of a `fork` block stops that block in every process that is running it, not
only in the one that asks. In a class with several objects this is rarely meant; `disable fork` stops the caller's
own children.

A `disable` is accepted when it names a `begin` block, task or function **anywhere in the same file**, and when its
target is `fork`, a hierarchical path or a macro. Any other is reported, also one for a task that another file
declares, which is why the rule is off by default. There is no fix, since the two forms stop different processes.)",
    .check = disable_statement::check,
};

}  // namespace vlog_linter::rules
