#include "vlog_semantic/semantics.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/core.h>

#include "vlog_semantic/storage.hpp"

namespace vlog_semantic {
namespace {

// The last element that starts at or before the offset, or null.
template <class Range, class RangeOf>
const auto* last_started(const Range& elements, std::uint32_t offset, RangeOf range_of) {
  const auto after = std::partition_point(elements.begin(), elements.end(),
                                          [&](const auto& element) { return range_of(element).start <= offset; });
  return after == elements.begin() ? nullptr : &*std::prev(after);
}

// It is a child of its class, or has the class as its base.
bool is_defined_outside_class(const Scope& scope, const Scope& parent) {
  return (scope.kind != ScopeKind::Class && !scope.base.empty()) || !parent.range.contains(scope.range);
}

void add_outline(const Semantics& model, ScopeId id, std::vector<DocumentSymbol>& level) {
  const Scope& scope = model.scopes[id];
  for (const SymbolId symbol : scope.symbols) {
    const std::optional<ScopeId> body = model.symbols[symbol].body_scope;
    level.push_back({.symbol = symbol, .children = body ? model.outline_of(*body) : std::vector<DocumentSymbol>()});
  }
  for (const ScopeId child : scope.children) {
    if (!model.scopes[child].owner && !is_defined_outside_class(model.scopes[child], scope))
      add_outline(model, child, level);
  }
}

}  // namespace

const Reference* Semantics::reference_at(std::uint32_t offset) const {
  const Reference* reference = last_started(references, offset, [](const Reference& each) { return each.range; });
  return reference && reference->range.contains(offset) ? reference : nullptr;
}

std::optional<ReferenceId> Semantics::reference_id_at(std::uint32_t offset) const {
  const Reference* reference = reference_at(offset);
  return reference ? std::optional(references.id_of(*reference)) : std::nullopt;
}

std::optional<SymbolId> Semantics::symbol_at(std::uint32_t offset) const {
  const auto range_of = [this](SymbolId id) { return symbols[id].name_range; };
  const SymbolId* symbol = last_started(storage->symbols_by_position, offset, range_of);
  return symbol && range_of(*symbol).contains(offset) ? std::optional(*symbol) : std::nullopt;
}

std::optional<ScopeId> Semantics::scope_at(std::uint32_t offset) const {
  const auto range_of = [this](const PlacedScope& placed) { return scopes[placed.scope].range; };
  const PlacedScope* placed = last_started(storage->scopes_by_position, offset, range_of);
  while (placed && !range_of(*placed).contains(offset)) {
    placed = placed->enclosing ? &storage->scopes_by_position[*placed->enclosing] : nullptr;
  }
  return placed ? std::optional(placed->scope) : std::nullopt;
}

std::span<const ReferenceId> Semantics::references_of(SymbolId symbol) const {
  return storage->references_by_symbol[symbol];
}

std::span<const SymbolId> Semantics::symbols_named(std::string_view name) const {
  return storage->symbols_by_name[storage->names.find(name).id];
}

std::optional<SymbolId> Semantics::declared_in(ScopeId scope, std::string_view name) const {
  return storage->declared.find(scope, storage->names.find(name).id);
}

std::optional<ScopeId> Semantics::instantiable_scope(std::string_view name) const {
  for (std::optional<SymbolId> id = declared_in(RootScope, name); id; id = storage->next_namesake.get(*id)) {
    if (is_any_of(symbols[*id].kind, SymbolKind::Module, SymbolKind::Interface)) return symbols[*id].body_scope;
  }
  return std::nullopt;
}

std::optional<std::string> Semantics::member_key(ScopeId scope) const {
  if (!scopes.contains(scope) || !scopes[scope].owner) return std::nullopt;
  const Symbol& owner = symbols[*scopes[scope].owner];
  if (!is_any_of(owner.kind, SymbolKind::StructMember, SymbolKind::Block)) return std::string(owner.name);

  const std::optional<SymbolId> holder = scopes[owner.scope].owner;
  const bool in_subroutine = holder && is_any_of(symbols[*holder].kind, SymbolKind::Function, SymbolKind::Task);
  const std::optional<std::string> outer = member_key(in_subroutine ? symbols[*holder].scope : owner.scope);
  if (!outer) return std::nullopt;
  if (in_subroutine) return fmt::format("{}.{}().{}", *outer, symbols[*holder].name, owner.name);
  return fmt::format("{}.{}", *outer, owner.name);
}

std::vector<DocumentSymbol> Semantics::outline_of(ScopeId scope) const {
  std::vector<DocumentSymbol> level;
  if (scopes.contains(scope)) add_outline(*this, scope, level);
  std::ranges::stable_sort(level, {}, [this](const DocumentSymbol& node) {
    return std::tuple(symbols[node.symbol].range.start, symbols[node.symbol].name_range.start);
  });
  return level;
}

}  // namespace vlog_semantic
