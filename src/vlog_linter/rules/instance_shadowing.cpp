#include <fmt/core.h>

#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter::rules {
namespace instance_shadowing {

using vlog_semantic::Scope;
using vlog_semantic::ScopeKind;
using vlog_semantic::Semantics;
using vlog_semantic::Symbol;
using vlog_semantic::SymbolKind;

bool is_local(const Scope& scope) {
  using enum ScopeKind;
  return is_any_of(scope.kind, Generate, Block, Function, Task);
}

bool is_body(const Scope& scope) {
  using enum ScopeKind;
  return is_any_of(scope.kind, Unit, Package, Class);
}

bool can_hide(const Symbol& symbol) {
  using enum SymbolKind;
  return is_any_of(symbol.kind, Net, Var, Param, Localparam, Genvar, Typedef, Instance);
}

bool can_be_hidden(const Symbol& symbol) {
  using enum SymbolKind;
  return can_hide(symbol) || is_any_of(symbol.kind, Port, EnumVariant, TfArg);
}

// The nearest declaration of the name around a local one, no further out than its unit, package or class.
const Symbol* outer_namesake(const Semantics& model, const Symbol& symbol) {
  for (const Scope* inner = &model.scopes[symbol.scope]; is_local(*inner); inner = &model.scopes[*inner->parent]) {
    const Scope& outer = model.scopes[*inner->parent];
    if (!is_local(outer) && !is_body(outer)) break;
    if (const auto found = model.declared_in(*inner->parent, symbol.name)) return &model.symbols[*found];
  }
  return nullptr;
}

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  const Semantics& model = context.semantics();
  for (const Symbol& symbol : model.symbols) {
    if (!can_hide(symbol) || !naming::is_judged(symbol.name)) continue;
    const Symbol* hidden = outer_namesake(model, symbol);
    if (!hidden || !can_be_hidden(*hidden)) continue;
    const std::uint32_t earlier = hidden->name_range.start;
    if (earlier >= symbol.name_range.start || conditional_between(context, earlier, symbol.name_range.start)) continue;
    findings.report(symbol.name_range, fmt::format("`{}` hides the declaration of the same name on line {}",
                                                   symbol.name, context.lines().line_col(earlier).line));
  }
}

}  // namespace instance_shadowing

const Rule InstanceShadowing{
    .name = "instance-shadowing",
    .summary = "do not hide an enclosing declaration with a new one of the same name",
    .severity = Severity::Warning,
    .doc = R"(A declaration in an inner block takes over its name for the whole block. An assignment that was meant
for the outer signal then goes to the inner one, and the outer one keeps its value without a word from any tool.

The rule reports a net, variable, parameter, genvar, type or instance, declared in a generate block, a procedural
block, a function or a task, that has the name of **an earlier declaration around it in the same unit, package or
class**. Arguments, struct members and labels never count as hiding, and imported, inherited and file-level names
never as hidden.

Nothing is reported when a conditional directive lies between the two declarations, or in a file that did not parse
cleanly. There is no fix, since it takes the author to say which uses mean which.)",
    .default_on = true,
    .check = instance_shadowing::check,
};

}  // namespace vlog_linter::rules
