#include "vlog_semantic/resolve/paths.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_semantic::resolve {
namespace {

// clang-format off
constexpr std::string_view ArrayMethods[] = {
    "size", "num", "delete", "exists", "first", "last", "next", "prev", "insert", "push_back", "push_front",
    "pop_back", "pop_front", "sort", "reverse", "shuffle", "sum", "min", "max", "find", "find_index", "find_first",
    "find_first_index"};
// clang-format on

bool is_array_method(std::string_view name) { return std::ranges::find(ArrayMethods, name) != std::end(ArrayMethods); }

// The lexer does not reserve these, since Verilog may use them as names. Asked of every name that is looked up.
constexpr std::string_view SoftKeywords[] = {"this", "super", "null", "new"};

bool is_soft_keyword(std::string_view name) {
  return std::ranges::any_of(SoftKeywords, [&](std::string_view word) { return base::same_text(name, word); });
}

bool is_scoped(Access access) { return is_any_of(access, Access::Scoped, Access::ScopedType); }

// `p` of `p::*` or `p::name`.
std::string_view package_of(std::string_view spelling, Name name) {
  return spelling.substr(0, spelling.size() - (spelling.ends_with("::*") ? 1 : name.text.size()) - 2);
}

// A chain of typedefs, each a member of the one before, lengthens a prefix without any path being long.
bool is_overlong(const Site& site) {
  return static_cast<std::size_t>(std::ranges::count(site.prefixes.front(), ':')) >= 4 * MaxSegments;
}

}  // namespace

ScopeId nearest_lexical(const Semantics& model, ScopeId scope) {
  while (is_closed(model.scopes[scope].kind)) scope = *model.scopes[scope].parent;
  return scope;
}

Meaning Paths::first(const Viewpoint& from, Name name, Want want) {
  if (!is_identifier(name.text)) {
    if (name.text == "$root") return {.anchor = Anchor::Root};
    return {.anchor = name.text == "$unit" ? Anchor::CompilationUnit : Anchor::None};
  }
  if (!is_soft_keyword(name.text)) return plain(from, name, want);

  const Meaning meaning = plain(from, name, want);
  const std::optional<SymbolId> symbol = meaning.symbol();
  if (symbol && model_.symbols[*symbol].kind != SymbolKind::Function) return meaning;
  return name.text == "this" || name.text == "super" ? self(from.scope, name) : Meaning();
}

Meaning Paths::plain(const Viewpoint& from, Name name, Want want) {
  const Found found = lookup_.find(from, name, want);
  if (is_any_of(want, Want::Design, Want::Package)) {
    if (found.symbol) return local(*found.symbol, name, Role::Definition);
    const Spellings itself = spellings_.only(name.text);
    return {.name = name,
            .resolution = Resolution::external(itself),
            .role = Role::Definition,
            .site = Site::outside(itself).marked(want == Want::Design)};
  }
  if (!found.symbol) return want == Want::Head ? undeclared_head(found, name) : undeclared(found, name, want);
  Meaning meaning = local(*found.symbol, name, Role::Name);
  meaning.found_in = found.found_in;
  return meaning;
}

Meaning Paths::local(SymbolId symbol, Name name, Role role) {
  return {.name = name, .resolution = Resolution::local(symbol), .role = role, .site = sites_.of(symbol)};
}

Meaning Paths::undeclared(const Found& found, Name name, Want want) {
  const bool may_be_unit = is_any_of(want, Want::Any, Want::Type, Want::Prefix);
  const Spellings candidates =
      may_be_unit ? SpellingList(spellings_).add(found.imported).add(name.text).done() : found.imported;

  SpellingList prefixes(spellings_);
  if (want == Want::Prefix) {
    // Before `::` a package is the most likely, and no package is a member of itself.
    prefixes.add(name.text);
    for (const std::string_view spelling : found.imported) {
      if (package_of(spelling, name) != name.text) prefixes.add(package_of(spelling, name), name.text);
    }
    add_supplied(prefixes, {.base = found.base}, name);
  } else {
    add_supplied(prefixes, found, name);
    if (may_be_unit) prefixes.add(name.text);
  }

  Meaning meaning{.name = name, .resolution = Resolution(), .site = Site::outside(prefixes.done())};
  if (!found.base.empty()) {
    meaning.resolution = Resolution::inherited(spellings_.only(found.base), candidates);
  } else if (!candidates.empty()) {
    meaning.resolution = Resolution::external(candidates);
  }
  return meaning;
}

// It may be an imported or inherited object, or the top of a hierarchical path. That reading is written last.
Meaning Paths::undeclared_head(const Found& found, Name name) {
  if (!found.named_import.empty()) {
    const Spellings imported = spellings_.only(found.named_import, name.text);
    return {.name = name, .resolution = Resolution::external(imported), .site = Site::outside(imported)};
  }
  SpellingList candidates(spellings_), prefixes(spellings_);
  add_supplied(candidates.add(found.imported), {.base = found.base}, name).add(name.text);
  add_supplied(prefixes, found, name).add(name.text);
  return {.name = name,
          .resolution = Resolution::external(candidates.done(), true),
          .hierarchical = true,
          .site = Site::outside(prefixes.done()).marked()};
}

// The name as a member of each imported package, then of the base class.
SpellingList& Paths::add_supplied(SpellingList& list, const Found& found, Name name) {
  for (const std::string_view spelling : found.imported) list.add(package_of(spelling, name), name.text);
  return found.base.empty() ? list : list.add(last_segment(found.base), name.text);
}

Meaning Paths::self(ScopeId scope, Name word) {
  for (std::optional<ScopeId> id = scope; id; id = model_.scopes[*id].parent) {
    const Scope& around = model_.scopes[*id];
    const bool is_super = word.text == "super";
    if (around.kind == ScopeKind::Class) {
      return {.site = is_super ? sites_.base_of(*id) : Site::inside(*id), .self_base = around.base};
    }
    // The body of a method whose class is in another file.
    if (!around.base.empty()) return {.site = is_super ? Site() : sites_.base_of(*id), .self_base = around.base};
  }
  return {};
}

Meaning Paths::step(const Meaning& owner, Name name, Access access) {
  if (owner.segments >= MaxSegments || !is_identifier(name.text) || name.text == "new" || name.text.contains("::"))
    return {};

  Meaning meaning;
  if (owner.anchor == Anchor::Root && !is_scoped(access)) {
    meaning = step_from_root(name);
  } else if (owner.anchor == Anchor::CompilationUnit && is_scoped(access)) {
    meaning = plain({.scope = RootScope}, name, Want::Any);
  } else if (owner.site.dims > 0) {
    return {};  // a method of the array
  } else if (owner.site.is_inside()) {
    meaning = step_inside(owner, name, access);
  } else if (owner.site.is_outside()) {
    meaning = step_outside(owner, owner.site, name, access);
  }
  meaning.segments = owner.segments + 1;
  return meaning;
}

Meaning Paths::step_from_root(Name name) {
  Meaning meaning = plain({.scope = RootScope}, name, Want::Design);
  if (!meaning.symbol()) meaning.hierarchical = meaning.resolution->hierarchical = true;
  return meaning;
}

Meaning Paths::step_inside(const Meaning& owner, Name name, Access access) {
  const Site& site = owner.site;
  if (const std::optional<SymbolId> symbol = member(site.scope, name)) {
    Meaning meaning = local(*symbol, name, Role::Member);
    meaning.hierarchical = site.hierarchical;
    meaning.site.hierarchical |= site.hierarchical;
    return meaning;
  }

  const Scope& scope = model_.scopes[site.scope];
  Site outside = scope.kind == ScopeKind::Class ? lookup_.chain_of(site.scope).beyond : Site();
  // A package or class may get members from text that it includes.
  if (outside.is_nothing() && is_scoped(access) && scope.owner)
    outside = Site::outside(spellings_.only(model_.symbols[*scope.owner].name));
  return outside.is_nothing() ? Meaning() : step_outside(owner, outside.marked(site.hierarchical), name, access);
}

Meaning Paths::step_outside(const Meaning& owner, const Site& site, Name name, Access access) {
  if (access == Access::DotCall && site.dims_unknown && is_array_method(name.text)) return {};
  if (is_overlong(site)) return {};

  SpellingList list(spellings_);
  list.add(site.prefixes, name.text);
  // The index files a type under its bare name, and knows a class that a package includes only as a unit.
  if (access == Access::ScopedType) list.add(name.text);
  const Spellings spellings = list.done();

  const bool is_inherited = !owner.self_base.empty();
  return {.name = name,
          .resolution = is_inherited ? Resolution::inherited(spellings_.only(owner.self_base), {})
                                     : Resolution::external(spellings, site.hierarchical),
          .role = Role::Member,
          .hierarchical = site.hierarchical && !is_inherited,
          .site = Site::outside(spellings).marked(site.hierarchical)};
}

std::optional<SymbolId> Paths::member(ScopeId id, Name name) {
  const Scope& scope = model_.scopes[id];
  std::optional<SymbolId> symbol = lookup_.declared(id, name, Want::Member);
  if (!symbol && scope.owner) symbol = model_.storage->declared_in_other_bodies.find(*scope.owner, name.id);
  if (symbol) return symbol;

  if (scope.kind == ScopeKind::Package) return lookup_.in_package(id, name, Want::Member);
  // `cb.data` is the signal that the block samples.
  if (scope.kind == ScopeKind::Clocking) return lookup_.declared(*scope.parent, name, Want::Member);
  if (scope.kind == ScopeKind::Class) {
    for (const ScopeId ancestor : lookup_.chain_of(id).scopes) {
      if (!symbol) symbol = lookup_.declared(ancestor, name, Want::Member);
    }
  }
  return symbol;
}

}  // namespace vlog_semantic::resolve
