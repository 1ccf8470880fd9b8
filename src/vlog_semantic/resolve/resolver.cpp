// The walk itself, and what is done to the references when it ends.
#include "vlog_semantic/resolve/resolver.hpp"

#include <algorithm>

#include "vlog_semantic/resolve/resolve.hpp"

namespace vlog_semantic::resolve {
namespace {

constexpr auto StartOf = [](const Reference& reference) { return reference.range.start; };

template <class Range>
void sort_by_start(Range&& references) {
  // Nearly every construct is walked in source order.
  if (!std::ranges::is_sorted(references, {}, StartOf)) std::ranges::sort(references, {}, StartOf);
}

std::optional<ScopeId> unit_around(const Semantics& model, ScopeId scope) {
  std::optional<ScopeId> id = scope;
  while (id && model.scopes[*id].kind != ScopeKind::Unit) id = model.scopes[*id].parent;
  return id;
}

bool may_be_implicit_net(const Reference& reference) {
  return reference.role == Role::Name && (reference.resolution.is_unresolved() || reference.resolution.is_open());
}

// The names that stand alone or as elements of a concatenation.
void for_each_whole_name(const ast::Expr& expr, base::FunctionRef<void(std::string_view)> callback) {
  if (const auto ident = expr.get_if<ast::Ident>()) callback(ident->name);
  if (const auto* concat = expr.get_if<ast::Concat>()) {
    for (const ast::ExprItem& element : concat->items) for_each_whole_name(*element.expr, callback);
  }
}

}  // namespace

void resolve(const ast::SourceFile& file, const bind::Bindings& bindings, Semantics& model, Storage& storage) {
  model.references = base::Table<ReferenceId, Reference>(Resolver(model, storage, bindings).file(file));
}

base::Rows<Reference> Resolver::file(const ast::SourceFile& node) {
  // Bases come first. Asked from a type parameter, the base of `class c #(type T = b) extends T;` would meet itself.
  for (const auto& base : bindings_.bases) types_.base_of(base.key);

  walk_children(node, *this);
  for (const SymbolId symbol : model_.symbols.ids()) types_.of(symbol);

  const std::size_t walked = references_.size();
  references_.append(bindings_.references);
  Reference* const of_binder = references_.begin() + walked;
  sort_by_start(std::span(references_.begin(), of_binder));
  sort_by_start(std::span(of_binder, references_.end()));
  std::ranges::inplace_merge(references_, of_binder, {}, StartOf);
  mark_implicit_nets();
  return std::move(references_);
}

template <class Node>
void Resolver::dispatch(const Node& node) {
  node.visit([&](const auto& kind) {
    if constexpr (requires { this->resolve(kind); }) {
      resolve(kind);
    } else {
      walk_children(node, *this);
    }
  });
}

void Resolver::item(const ast::Item& node) { dispatch(node); }
void Resolver::stmt(const ast::Stmt& node) { dispatch(node); }

void Resolver::record(TextRange range, const Meaning& meaning) {
  if (!meaning.resolution) return;
  references_.push_back({.name = meaning.name.text,
                         .range = range,
                         .resolution = *meaning.resolution,
                         .scope = scope_,
                         .found_in = meaning.role == Role::Name ? meaning.found_in : std::nullopt,
                         .role = meaning.role,
                         .hierarchical = meaning.hierarchical});
}

// Few names are undeclared, and many positions may declare a net: only the names of the first kind are looked for
// among the second.
void Resolver::mark_implicit_nets() {
  const auto key_of = [&](ScopeId unit, std::string_view name) {
    return base::pair_key(unit, storage_.names.find(name).id);
  };
  base::FlatSet<std::uint64_t> undeclared;  // by unit and name
  for (const Reference& reference : references_) {
    if (!may_be_implicit_net(reference)) continue;
    if (const std::optional<ScopeId> unit = unit_around(model_, reference.scope)) {
      undeclared.insert(key_of(*unit, reference.name));
    }
  }
  if (undeclared.empty()) return;

  base::FlatSet<std::uint64_t> nets;  // those of them that a position declares
  for (const NetPosition& position : net_positions_) {
    const std::optional<ScopeId> unit = unit_around(model_, position.scope);
    if (!unit) continue;
    for_each_whole_name(*position.expr, [&](std::string_view name) {
      if (const std::uint64_t key = key_of(*unit, name); undeclared.contains(key)) nets.insert(key);
    });
  }
  for (Reference& reference : references_) {
    if (!may_be_implicit_net(reference)) continue;
    const std::optional<ScopeId> unit = unit_around(model_, reference.scope);
    reference.implicit_net = unit && nets.contains(key_of(*unit, reference.name));
  }
}

}  // namespace vlog_semantic::resolve
