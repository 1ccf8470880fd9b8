#include <algorithm>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace generate_label {

// A nested `if` or `case` is judged through its own blocks. The others declare nothing, or nothing that can be seen.
bool needs_no_label(const ast::Item& only_item) {
  return only_item
      .is<ast::GenIf, ast::GenCase, ast::Empty, ast::ElabTask, ast::Directive, ast::MacroCall, ast::Verbatim>();
}

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  visit::walk_unit_generate_blocks(context, [&](const ast::GenBlock& block) {
    if (block.label.name || (!block.has_begin && std::ranges::all_of(block.items, needs_no_label))) return;
    findings.report(context.tokens().range_of(first_token(context, block.range)),
                    "generate block has no label; write `begin : <name>`");
  });
}

}  // namespace generate_label

const Rule GenerateLabel{
    .name = "generate-label",
    .summary = "label every generate block",
    .severity = Severity::Style,
    .doc = R"(A generate block without a label is given a name such as `genblk3`, counted from the top of the
module. Adding a block above it renames everything inside, and breaks the waveform files, constraints and `bind`
paths that refer to it.

The rule reports every block of a generate `if`, `for` or `case` that has no label, **also one that is a single
item without `begin`**. Such an item is left alone when it is another `if` or `case`, a lone `;`, a task such as
`$error`, a directive or a macro call. Nothing is reported outside a design unit, or in a file that did not parse
cleanly. There is no fix, since a good name takes thought.)",
    .default_on = true,
    .check = generate_label::check,
};

}  // namespace vlog_linter::rules
