#include "vlog_semantic/bind/declarations.hpp"

#include <algorithm>

namespace vlog_semantic::bind {
namespace {

bool is_unit(SymbolKind kind) {
  using enum SymbolKind;
  return is_any_of(kind, Module, Interface, Package, Class);
}

// `p::t` as it stands, but only `bus_if` of `bus_if.master`.
std::string_view owner_key(const ast::JoinedName& name) {
  if (name.segments.empty() || !is_identifier(name.segments[0].text)) return {};
  return name.segments.size() > 1 && follows_dot(name, 1) ? name.segments[0].text : name.text;
}

}  // namespace

Declarations::Declarations(Semantics& model, Storage& storage, Bindings& bindings, TextRange root_range)
    : model_(model), storage_(storage), bindings_(bindings) {
  model_.scopes.add({.kind = ScopeKind::Root, .range = root_range});
}

Declared Declarations::declare(const Declaration& declaration) {
  if (!is_identifier(declaration.name.text)) {
    if (declaration.name.text.starts_with('`')) model_.scopes[current].has_hidden = true;
    return Declared::nothing(declaration.range);
  }
  const ScopeId scope = declaration.scope.value_or(current);
  const Name name = storage_.names.intern(declaration.name.text);
  Declared declared{.kind = declaration.kind, .range = declaration.range};

  if (storage_.declared.enter(scope, name.id, SymbolId{model_.symbols.size()})) {
    declared.symbol = add_symbol(declaration, name, scope);
    return declared;
  }

  const SymbolId first = *storage_.declared.find(scope, name.id);
  if (!complete(first, declaration, scope)) {
    model_.duplicates.push_back({.name = name.text,
                                 .name_range = declaration.name.range,
                                 .range = declaration.range,
                                 .first = first,
                                 .scope = scope,
                                 .kind = declaration.kind});
    // The index needs each declaration of a unit, and a module and a package may share a name.
    if (scope == RootScope && (is_unit(declaration.kind) || is_unit(model_.symbols[first].kind))) {
      declared.symbol = add_symbol(declaration, name, scope);
      link_namesake(first, *declared.symbol);
      return declared;
    }
    declared.is_repeat = true;
  }
  refer(declaration.name, first, Role::Declaration);
  declared.symbol = first;
  return declared;
}

SymbolId Declarations::add_symbol(const Declaration& declaration, Name name, ScopeId scope) {
  const SymbolId id = model_.symbols.add({.name = name.text,
                                          .kind = declaration.kind,
                                          .is_type = declaration.is_type,
                                          .scope = scope,
                                          .name_range = declaration.name.range,
                                          .range = declaration.range,
                                          .type_name = type_name(declaration, scope)});
  model_.scopes[scope].symbols.push_back(id);
  bindings_.types.add(declaration.source);
  progress_.add({.name = name.id,
                 .awaits = first_awaits(declaration, scope),
                 .named_in_header = is_any_of(declaration.part, PortPart::HeaderName, PortPart::BareFormal)});
  return id;
}

Declarations::Awaits Declarations::first_awaits(const Declaration& declaration, ScopeId scope) const {
  switch (declaration.part) {
    case PortPart::None:
      return declaration.is_prototype ? Awaits::Definition : Awaits::Nothing;
    case PortPart::HeaderName:
      return Awaits::DirectionAndData;
    case PortPart::BareFormal:
      return Awaits::DirectionThenData;
    case PortPart::Direction:
      return Awaits::Data;
    case PortPart::Data:
      break;
  }
  const bool in_subroutine = is_any_of(model_.scopes[scope].kind, ScopeKind::Function, ScopeKind::Task);
  return in_subroutine ? Awaits::Direction : Awaits::Nothing;
}

std::string_view Declarations::type_name(const Declaration& declaration, ScopeId scope) {
  using enum SymbolKind;
  std::string_view text;
  if (is_any_of(declaration.kind, Class, Covergroup)) {
    text = declaration.name.text;
  } else if (is_any_of(declaration.kind, Modport, Clocking)) {
    while (model_.scopes[scope].kind == ScopeKind::Generate) scope = *model_.scopes[scope].parent;
    if (const std::optional<SymbolId> unit = model_.scopes[scope].owner) text = model_.symbols[*unit].name;
  } else if (declaration.source.module) {
    text = declaration.source.module->text;
  } else if (declaration.source.type) {
    text = owner_key(declaration.source.type->name);
  }
  return text.empty() ? text : storage_.names.intern(text).text;
}

// Whether the declaration is the direction or the data declaration that a port or argument still lacks.
bool Declarations::complete(SymbolId first, const Declaration& declaration, ScopeId scope) {
  using enum Awaits;
  Symbol& symbol = model_.symbols[first];
  Progress& progress = progress_[first];
  if (symbol.scope != scope) return false;

  if (declaration.part == PortPart::Direction &&
      is_any_of(progress.awaits, Direction, DirectionAndData, DirectionThenData)) {
    progress.awaits = progress.awaits == Direction ? Nothing : Data;
    symbol.kind = declaration.kind;
    if (progress.named_in_header) symbol.second_range = declaration.range;
  } else if (declaration.part == PortPart::Data && is_any_of(progress.awaits, Data, DirectionAndData)) {
    progress.awaits = progress.awaits == Data ? Nothing : Direction;
  } else {
    return false;
  }

  if (!has_members(bindings_.types[first].type)) {
    bindings_.types[first] = declaration.source;
    symbol.type_name = type_name(declaration, scope);
  }
  return true;
}

void Declarations::link_namesake(SymbolId first, SymbolId added) {
  const Symbol& symbol = model_.symbols[added];
  for (SymbolId last = first;; last = *storage_.next_namesake.find(last)) {
    const Symbol& earlier = model_.symbols[last];
    if (earlier.kind == symbol.kind && earlier.is_type == symbol.is_type) return;
    if (storage_.next_namesake.insert(last, added)) return;
  }
}

ScopeId Declarations::open(ScopeKind kind, const void* node, const Declared& owner, std::optional<ScopeId> parent) {
  const ScopeId id = model_.scopes.add({.kind = kind, .range = owner.range, .parent = parent.value_or(current)});
  model_.scopes[parent.value_or(current)].children.push_back(id);
  bindings_.scopes.insert(node, id);
  if (!owner.symbol) return id;

  Symbol& symbol = model_.symbols[*owner.symbol];
  if (!owner.is_repeat) {
    model_.scopes[id].owner = owner.symbol;
    if (symbol.body_scope) other_bodies_.emplace_back(*owner.symbol, *symbol.body_scope);
    symbol.body_scope = id;
  } else if (symbol.kind == owner.kind) {
    // Two generate arms of one label are alternatives; neither is a second body of the other.
    if (symbol.kind != SymbolKind::Block) model_.scopes[id].owner = owner.symbol;
    other_bodies_.emplace_back(*owner.symbol, id);
  }
  return id;
}

void Declarations::end_label(const ast::Label& label, const Declared& construct) {
  if (label.name && construct.symbol && label.name->text == model_.symbols[*construct.symbol].name) {
    refer(*label.name, *construct.symbol, Role::EndLabel);
  }
}

void Declarations::refer(const ast::Name& name, SymbolId symbol, Role role) {
  bindings_.references.push_back({.name = model_.symbols[symbol].name,
                                  .range = name.range,
                                  .resolution = Resolution::local(symbol),
                                  .scope = current,
                                  .role = role});
}

std::optional<ScopeId> Declarations::class_in(ScopeId scope, std::string_view name) const {
  for (std::optional<SymbolId> id = model_.declared_in(scope, name); id; id = storage_.next_namesake.get(*id)) {
    if (model_.symbols[*id].kind == SymbolKind::Class) return model_.symbols[*id].body_scope;
  }
  return std::nullopt;
}

std::optional<ScopeId> Declarations::find_class(ast::List<ast::ScopeSeg> path) const {
  std::optional<ScopeId> found;
  for (std::optional<ScopeId> scope = current; scope && !found; scope = model_.scopes[*scope].parent) {
    found = class_in(*scope, path[0].name.text);
  }
  for (const ast::ScopeSeg& segment : path.subspan(1)) {
    if (found) found = class_in(*found, segment.name.text);
  }
  return found;
}

std::optional<SymbolId> Declarations::claim_prototype(ScopeId class_scope, const Declaration& definition) {
  const std::optional<SymbolId> prototype = model_.declared_in(class_scope, definition.name.text);
  if (!prototype || model_.symbols[*prototype].kind != definition.kind) return std::nullopt;
  if (progress_[*prototype].awaits != Awaits::Definition) return std::nullopt;
  progress_[*prototype].awaits = Awaits::Nothing;
  refer(definition.name, *prototype, Role::Declaration);
  return prototype;
}

bool Declarations::share_formal(ScopeId prototype, const ast::Name& formal) {
  const std::optional<SymbolId> shared = model_.declared_in(prototype, formal.text);
  if (!shared || model_.symbols[*shared].kind != SymbolKind::TfArg) return false;
  if (!storage_.declared.enter(current, progress_[*shared].name, *shared)) return false;
  model_.scopes[current].symbols.push_back(*shared);
  refer(formal, *shared, Role::Declaration);
  return true;
}

void Declarations::finish() {
  for (const auto& [owner, body] : other_bodies_) {
    for (const SymbolId member : model_.scopes[body].symbols) {
      storage_.declared_in_other_bodies.enter(owner, progress_[member].name, member);
    }
  }
  storage_.symbols_by_name = {storage_.names.size(), model_.symbols.size(),
                              [this](SymbolId id) { return progress_[id].name; }};
  // A declarator is declared before the enumerators and members of the type that stands before it.
  std::ranges::sort(model_.duplicates, {}, &Duplicate::name_range);
}

}  // namespace vlog_semantic::bind
