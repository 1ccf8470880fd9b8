#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_linter::rules {
namespace mismatched_labels {

void judge(const std::optional<ast::Name>& name, const ast::Label& end, Findings& findings) {
  const std::optional<ast::Name>& label = end.name;
  if (!label || is_macro_name(label->text)) return;
  if (!name) {
    findings.report(label->range, fmt::format("end label `{}` closes a block that has no name", label->text));
  } else if (!is_macro_name(name->text) && !same_name(name->text, label->text)) {
    const Edit rename{label->range, fmt::format("{}{}", name->text, gap_after(name->text))};
    findings.report(label->range, fmt::format("end label `{}` does not match `{}`", label->text, name->text), {rename});
  }
}

template <class... Decls>
void judge_declaration(const ast::Item& item, Findings& findings) {
  const auto judge_if = [&](const auto* decl) {
    if (decl) judge(decl->name, decl->end_label, findings);
  };
  (judge_if(item.get_if<Decls>()), ...);
}

void check_items(const LintContext& context, Findings& findings) {
  const auto judge_block = [&](const ast::GenBlock& block) { judge(block.label.name, block.end_label, findings); };
  for (const ast::Item& item : context.items()) {
    judge_declaration<ast::ModuleDecl, ast::PackageDecl, ast::ClassDecl, ast::ClockingDecl, ast::CovergroupDecl,
                      ast::PropSeqDecl>(item, findings);
    if (const ast::Subroutine* routine = item.subroutine()) judge(routine->header.name, routine->end_label, findings);
    if (const auto* block = item.get_if<ast::GenBlock>()) judge_block(*block);
    ast::for_each_gen_block(item, judge_block);
  }
}

void check_stmts(const LintContext& context, Findings& findings) {
  // `name : begin ... end : name`. A statement comes directly after the one that labels it.
  std::optional<ast::Name> statement_label;
  for (const ast::Stmt& stmt : context.stmts()) {
    const ast::Block* block = stmt.is<ast::Fork>() ? &stmt.as<ast::Fork>().block : stmt.get_if<ast::Block>();
    if (block) judge(block->label.name ? block->label.name : statement_label, block->end_label, findings);
    statement_label = stmt.is<ast::Labeled>() ? std::optional(stmt.as<ast::Labeled>().label) : std::nullopt;
  }
}

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  check_items(context, findings);
  check_stmts(context, findings);
}

}  // namespace mismatched_labels

const Rule MismatchedLabels{
    .name = "mismatched-labels",
    .summary = "make an end label name the block it closes",
    .severity = Severity::Error,
    .doc = R"(An end label exists so that the compiler can check which block an `end` closes, and it refuses one
that names another. That is usually left over from a rename or a copy, and sometimes the first sign of a missing
`end`.

The rule compares the end label of every block, `fork`, generate block, design unit, package, class, function,
task, clocking block, covergroup, property and sequence with its name, and also reports one on a block that has no
name. **A missing end label is never reported.** A name that a macro supplies and a file that did not parse cleanly
are left alone.

The fix copies the opening name to the end. It is unsafe because the opening name may be the wrong one of the two,
or the blocks may not nest as intended.)",
    .default_on = true,
    .fix = Applicability::Unsafe,
    .check = mismatched_labels::check,
};

}  // namespace vlog_linter::rules
