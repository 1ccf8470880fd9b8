#include <algorithm>
#include <tuple>

#include "vlog_semantic/bind/bind.hpp"
#include "vlog_semantic/resolve/resolve.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_semantic {
namespace {

std::vector<SymbolId> symbols_by_position(const Semantics& model) {
  std::vector<SymbolId> symbols;
  symbols.reserve(model.symbols.size());
  for (const SymbolId id : model.symbols.ids()) symbols.push_back(id);
  // Only the members and enumerators of a type are out of place, which leaves long runs for a merge sort.
  std::ranges::stable_sort(symbols, {}, [&](SymbolId id) { return model.symbols[id].name_range.start; });
  return symbols;
}

// The ranges of two scopes are either apart or one inside the other.
std::vector<PlacedScope> scopes_by_position(const Semantics& model) {
  std::vector<PlacedScope> scopes;
  scopes.reserve(model.scopes.size());
  for (const ScopeId id : model.scopes.ids()) scopes.push_back({.scope = id});
  const auto range_of = [&](const PlacedScope& placed) { return model.scopes[placed.scope].range; };
  std::ranges::stable_sort(scopes, [&](const PlacedScope& a, const PlacedScope& b) {
    return std::tuple(range_of(a).start, range_of(b).end) < std::tuple(range_of(b).start, range_of(a).end);
  });

  for (std::uint32_t place = 1; place < scopes.size(); ++place) {
    std::optional<std::uint32_t> around = place - 1;
    while (around && !range_of(scopes[*around]).contains(range_of(scopes[place]))) around = scopes[*around].enclosing;
    scopes[place].enclosing = around;
  }
  return scopes;
}

}  // namespace

Semantics analyze(const ast::SourceFile& file) {
  const auto storage = std::make_shared<Storage>();
  Semantics model{.storage = storage};
  resolve::resolve(file, bind::bind(file, model, *storage), model, *storage);

  storage->references_by_symbol = {model.symbols.size(), model.references.size(), [&](ReferenceId id) {
                                     const Resolution& resolution = model.references[id].resolution;
                                     return resolution.is_local() ? std::optional(resolution.symbol) : std::nullopt;
                                   }};
  storage->symbols_by_position = symbols_by_position(model);
  storage->scopes_by_position = scopes_by_position(model);
  return model;
}

}  // namespace vlog_semantic
