#include "vlog_refactor/rename/scoped.hpp"

#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::rename::scoped {

using vlog_semantic::SymbolKind;

std::optional<std::string> unit_of(const vlog_semantic::Semantics& semantics, vlog_semantic::SymbolId symbol) {
  if (std::to_underlying(symbol) >= semantics.symbols.size()) return std::nullopt;
  std::optional<vlog_semantic::ScopeId> scope = semantics.symbols[symbol].scope;
  for (std::size_t steps = 0; scope && steps <= semantics.scopes.size(); ++steps) {
    if (std::to_underlying(*scope) >= semantics.scopes.size()) return std::nullopt;
    const auto& current = semantics.scopes[*scope];
    if (current.owner && std::to_underlying(*current.owner) < semantics.symbols.size()) {
      const auto& owner = semantics.symbols[*current.owner];
      if (owner.kind == SymbolKind::Module || owner.kind == SymbolKind::Interface) return std::string(owner.name);
      if (owner.kind == SymbolKind::Package || owner.kind == SymbolKind::Class) return std::nullopt;
    }
    scope = current.parent;
  }
  return std::nullopt;
}

Scoping Scoping::make(scope::Scope& scope, const Target& target, std::span<const std::size_t> edited) {
  Scoping scoping{.name = target.name, .file = target.file, .symbol = target.symbol};
  if (const auto* analysis = scope.analysis(target.file)) scoping.unit = unit_of(analysis->semantics, target.symbol);
  scoping.graph = home::Graph::of(scope.files());
  scoping.home = home::home_with_graph(scoping.graph, target.file, edited);
  scoping.limited = scoping.unit && !scoping.home.opaque;
  if (!scoping.limited) return scoping;

  const carry::MacroTable macros = carry::macro_table(scope);
  scoping.carriers = carry::Carriers::of(macros, *scoping.unit);
  for (std::size_t position = 0; position < scope.size(); ++position) {
    if (carry::file_binds_into(scope.text(position), *scoping.unit, scoping.carriers)) {
      scoping.home.all.insert(position);
    }
  }
  std::vector<std::string> stack;
  for (const std::size_t position : scoping.home.all) {
    if (position >= scope.size()) continue;
    for (const std::string_view name : home::macro_names(scope.text(position))) stack.emplace_back(name);
  }
  while (!stack.empty()) {
    std::string name = std::move(stack.back());
    stack.pop_back();
    if (scoping.invoked.contains(name)) continue;
    const auto defs = macros.find(name);
    scoping.invoked.insert(std::move(name));
    if (defs == macros.end()) continue;
    for (const carry::MacroDef& def : defs->second) {
      for (const std::string_view invoked : home::macro_names(def.body)) stack.emplace_back(invoked);
    }
  }
  return scoping;
}

bool Scoping::keeps(const scope::Scope& scope, std::size_t at, bool after_dot, std::uint32_t offset) const {
  if (after_dot || !limited) return true;
  if (home.below.contains(at) || home.around.contains(at)) return true;
  if (at != file) return false;
  const scope::Analysis* analysis = scope.cached_analysis(file);
  if (!analysis) return true;
  return sites::nearest(analysis->semantics, offset, name) == symbol;
}

}  // namespace vlog_refactor::rename::scoped
