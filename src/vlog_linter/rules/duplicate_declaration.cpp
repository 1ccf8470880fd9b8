#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter::rules {
namespace duplicate_declaration {

using namespace vlog_semantic;

// The other kinds are lawfully declared twice: a port and its net, a prototype and its body.
bool is_declared_once(SymbolKind kind) {
  using enum SymbolKind;
  return is_any_of(kind, Net, Var, Param, Localparam, Genvar, Typedef, TfArg, Instance, StructMember);
}

// Only one branch of a generate `if` or `case` exists, so they may share a label. A loop's body lies one scope deeper.
bool is_branch(const Semantics& model, std::optional<ScopeId> block, ScopeId around) {
  return block && model.scopes[*block].kind == ScopeKind::Generate && model.scopes[*block].parent == around;
}

bool kinds_clash(const Semantics& model, const Symbol& first, const Duplicate& repeat) {
  if (first.kind == SymbolKind::Block && repeat.kind == SymbolKind::Block) {
    return !is_branch(model, first.body_scope, first.scope) ||
           !is_branch(model, model.scope_at(repeat.name_range.start), repeat.scope);
  }
  if (first.kind == SymbolKind::Block || repeat.kind == SymbolKind::Block) return true;
  return is_declared_once(first.kind) && is_declared_once(repeat.kind);
}

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  const Semantics& model = context.semantics();
  for (const Duplicate& repeat : model.duplicates) {
    const Symbol& first = model.symbols[repeat.first];
    if (is_any_of(model.scopes[repeat.scope].kind, ScopeKind::Root, ScopeKind::Generate)) continue;
    if (!kinds_clash(model, first, repeat)) continue;
    if (conditional_between(context, first.name_range.start, repeat.name_range.start)) continue;
    // After a missing `end` the parser may read the items of a `case` as block labels.
    if (!context.parsed_cleanly_at(repeat.name_range.start)) continue;
    findings.report(repeat.name_range, fmt::format("`{}` is already declared in this scope", repeat.name));
  }
}

}  // namespace duplicate_declaration

const Rule DuplicateDeclaration{
    .name = "duplicate-declaration",
    .summary = "declare each name once per scope",
    .severity = Severity::Error,
    .doc = R"(A scope holds each name once. A second declaration, mostly left by a merge or a copied block, is
refused by the compiler.

The later of two nets, variables, parameters, genvars, types, arguments, instances or struct members of one name is
reported, and so is a block label that collides with anything. **Two declarations with an `` `ifdef `` between them
are left alone**, as are a port that is declared again as a net, the branches of a generate `if` or `case` that share
a label, names at the level of the file or inside a generate block, and files that do not parse cleanly; in a file
whose parse reported an error, only the modules it read cleanly are judged. There is no fix.)",
    .default_on = true,
    .check = duplicate_declaration::check,
};

}  // namespace vlog_linter::rules
