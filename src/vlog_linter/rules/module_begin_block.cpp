#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace module_begin_block {

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  for (const ast::Item& item : context.items()) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (!unit) continue;
    for (std::size_t i = 0; i < unit->items.size(); ++i) {
      const auto* block = unit->items[i].get_if<ast::GenBlock>();
      // A macro or a directive before the block may supply its `always` or its `if`.
      if (!block || (i > 0 && unit->items[i - 1].is<ast::MacroCall, ast::Directive>())) continue;
      findings.report(context.tokens().range_of(first_token(context, block->range)),
                      "bare `begin` block at module scope; write its items directly in the body");
    }
  }
}

}  // namespace module_begin_block

const Rule ModuleBeginBlock{
    .name = "module-begin-block",
    .summary = "do not write a `begin`/`end` block at module scope",
    .severity = Severity::Style,
    .doc = R"(The language has no `begin` block that stands by itself in a module body, so what one means is left
to whichever compiler reads it. Most often it is what is left of an `always` or a generate `if` whose header was
deleted.

The rule reports such a block, labelled or not, **directly in the body** of a module, interface or program; inside
`generate` it is the concern of `v2001-generate-begin`. A block after a macro call or a directive is left alone,
since that may supply its header, and so is a file that did not parse cleanly. There is no fix, since removing the
block changes the scope of its names.)",
    .default_on = true,
    .check = module_begin_block::check,
};

}  // namespace vlog_linter::rules
