#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace suspicious_semicolon {

void report(TextRange body, Kw keyword, Findings& findings) {
  findings.report(last_byte(body), fmt::format("`;` is the whole body of this `{}`; write `begin end` if that is meant",
                                               spelling(keyword)));
}

void check_stmt(const ast::Stmt& stmt, Findings& findings) {
  const auto judge = [&](const ast::Stmt* body, Kw keyword) {
    if (body->is<ast::Empty>()) report(body->range, keyword, findings);
  };
  if (const auto* branch = stmt.get_if<ast::If>()) {
    // Before an `else` the `;` cannot be an accident.
    branch->else_stmt ? judge(branch->else_stmt, Kw::Else) : judge(branch->then_stmt, Kw::If);
  }
  if (const auto* loop = stmt.get_if<ast::For>()) judge(loop->body, Kw::For);
  if (const auto* loop = stmt.get_if<ast::Foreach>()) judge(loop->body, Kw::Foreach);
  if (const auto* loop = stmt.get_if<ast::While>()) judge(loop->body, Kw::While);
  if (const auto* loop = stmt.get_if<ast::Repeat>()) judge(loop->body, Kw::Repeat);
  if (const auto* loop = stmt.get_if<ast::Forever>()) judge(loop->body, Kw::Forever);
}

void check_item(const ast::Item& item, Findings& findings) {
  const auto judge = [&](const ast::GenBlock& block, Kw keyword) {
    if (!block.has_begin && block.items.size() == 1 && block.items.front().is<ast::Empty>()) {
      report(block.items.front().range, keyword, findings);
    }
  };
  if (const auto* always = item.get_if<ast::Always>()) {
    const auto* timed = always->stmt->get_if<ast::Timed>();
    if (timed && !timed->body) report(always->stmt->range, always->keyword, findings);
  } else if (const auto* last = item.get_if<ast::GenIf>()) {
    while (last->else_if) last = last->else_if;
    last->else_block ? judge(*last->else_block, Kw::Else) : judge(last->then_block, Kw::If);
  } else if (const auto* loop = item.get_if<ast::GenFor>()) {
    judge(loop->body, Kw::For);
  }
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) check_item(item, findings);
  for (const ast::Stmt& stmt : context.stmts()) check_stmt(stmt, findings);
}

}  // namespace suspicious_semicolon

const Rule SuspiciousSemicolon{
    .name = "suspicious-semicolon",
    .summary = "do not end a control statement's header with a `;`",
    .severity = Severity::Warning,
    .doc = R"(In `if (en); q <= d;` the `;` is the whole body, and the assignment always runs. The code compiles,
and the indentation hides the mistake.

The rule reports a lone `;` as the body of an `if`, an `else`, a `for`, `foreach`, `while`, `repeat` or `forever`
loop, a generate `if`, `else` or `for`, or after the event control of an `always`. **An `if` with an `else` after
the `;` is left alone**, and so are the statements that exist to wait (`@(ev);`, `#5;`, `wait (c);`), assertions,
`do ; while` and case items. There is no fix, since only the author knows whether the body was meant to be empty.)",
    .default_on = true,
    .check = suspicious_semicolon::check,
};

}  // namespace vlog_linter::rules
