#include "vlog_semantic/resolve/lookup.hpp"

#include <algorithm>

namespace vlog_semantic::resolve {
namespace {

constexpr std::size_t MaxChainLength = 64;

// clang-format off
constexpr std::string_view BuiltinNames[] = {
    "std", "process", "mailbox", "semaphore", "randomize", "pre_randomize", "post_randomize", "srandom",
    "get_randstate", "set_randstate", "rand_mode", "constraint_mode", "sample", "get_coverage", "get_inst_coverage",
    "set_inst_name", "expect", "wait_order", "untyped", "triand", "trior", "interconnect"};
// clang-format on

bool is_wanted(const Symbol& symbol, Want want) {
  using enum SymbolKind;
  const SymbolKind kind = symbol.kind;
  switch (want) {
    case Want::Value:
    case Want::Callee:
      return !is_any_of(kind, Module, Interface, Package, Coverpoint, Cross);
    case Want::Cover:
      return !is_any_of(kind, Module, Interface, Package);
    case Want::Any:
      return !is_any_of(kind, Package, Coverpoint, Cross);
    case Want::Head:
      return !is_any_of(kind, Package, Coverpoint, Cross, Typedef, Class);
    case Want::Type:
      return symbol.is_type || is_any_of(kind, Typedef, Class, Covergroup, Interface);
    case Want::Prefix:
      return symbol.is_type || is_any_of(kind, Package, Class, Typedef, Covergroup);
    case Want::Design:
      return is_any_of(kind, Module, Interface);
    case Want::Package:
      return kind == Package;
    case Want::Member:
      break;
  }
  return true;
}

// The paths that could supply a name, in the order they are written.
template <class Callback>
void for_each_path(const PackagePaths& paths, NameId name, Callback callback) {
  std::span<const PackagePaths::Path> named = paths.naming(name);
  for (const PackagePaths::Path& wildcard : paths.wildcards) {
    for (; !named.empty() && named[0].order < wildcard.order; named = named.subspan(1)) callback(named[0]);
    callback(wildcard);
  }
  std::ranges::for_each(named, callback);
}

void add_spelling(SpellingList& spellings, const Import& path) {
  spellings.add(path.package, path.is_wildcard() ? "*" : path.item);
}

}  // namespace

struct Lookup::Search {
  Viewpoint from;
  Name name;
  Want want = Want::Value;
  SpellingList spellings;
  std::string_view named_import;
  bool hidden = false;  // nothing further out can be meant; only the spellings are still collected
};

Found Lookup::find(const Viewpoint& from, Name name, Want want) {
  if (from.without_base_of) return search(from, name, want);

  const bool names_a_unit = is_any_of(want, Want::Design, Want::Package);
  for (std::optional<ScopeId> id = from.scope; id; id = model_.scopes[*id].parent) {
    if (const std::optional<SymbolId> symbol = declared(*id, name, want)) return {.symbol = symbol, .found_in = id};
    const Scope& scope = model_.scopes[*id];
    if (names_a_unit || (scope.imports.empty() && scope.base.empty())) continue;

    // From here on the search is long, and the same for every use of the name below this scope.
    if (name.id == UnknownName) return search({.scope = *id}, name, want);
    auto& remembered = remembered_[std::to_underlying(want)];
    const std::uint64_t key = base::pair_key(*id, name.id);
    if (const Found* known = remembered.find(key)) return *known;
    const Found found = search({.scope = *id}, name, want);
    remembered.insert(key, found);
    return found;
  }
  return {};
}

Found Lookup::search(const Viewpoint& from, Name name, Want want) {
  Search search{.from = from, .name = name, .want = want, .spellings = SpellingList(spellings_)};
  std::string_view base;
  for (std::optional<ScopeId> id = from.scope; id; id = model_.scopes[*id].parent) {
    const std::string_view own_base = id == from.without_base_of ? "" : model_.scopes[*id].base;
    if (base.empty()) base = own_base;
    if (!search.hidden) {
      std::optional<SymbolId> symbol = visible(*id, search);
      if (!symbol && !own_base.empty()) symbol = inherited(*id, search);
      if (symbol) return {.symbol = symbol, .found_in = id};
    }
    if (const std::optional<SymbolId> symbol = imported(*id, search)) return {.symbol = symbol};
  }
  return {.imported = search.spellings.done(), .named_import = search.named_import, .base = base};
}

Spellings Lookup::imported_spellings(ScopeId scope, Name name) {
  Search search{.name = name, .spellings = SpellingList(spellings_), .hidden = true};
  for (std::optional<ScopeId> id = scope; id; id = model_.scopes[*id].parent) imported(*id, search);
  return search.spellings.done();
}

std::optional<SymbolId> Lookup::declared(ScopeId scope, Name name, Want want) const {
  std::optional<SymbolId> symbol = storage_.declared.find(scope, name.id);
  while (symbol && !is_wanted(model_.symbols[*symbol], want)) symbol = storage_.next_namesake.get(*symbol);
  return symbol;
}

std::optional<SymbolId> Lookup::visible(ScopeId scope, const Search& search) const {
  const std::optional<SymbolId> symbol = declared(scope, search.name, search.want);
  return symbol == search.from.without_symbol ? std::nullopt : symbol;
}

std::optional<SymbolId> Lookup::inherited(ScopeId scope, const Search& search) {
  for (const ScopeId ancestor : chain_of(scope).scopes) {
    if (const std::optional<SymbolId> symbol = visible(ancestor, search)) return symbol;
  }
  return std::nullopt;
}

std::optional<SymbolId> Lookup::imported(ScopeId scope, Search& search) const {
  const PackagePaths* paths = storage_.imports.find(scope);
  if (!paths) return std::nullopt;

  // An import by name goes before the wildcards, and hides every declaration further out.
  const auto named = paths->naming(search.name.id);
  for (const auto group : {named, std::span(paths->wildcards)}) {
    for (const PackagePaths::Path& path : group) {
      if (search.hidden || !path.package) continue;
      if (const std::optional<SymbolId> symbol = in_package(*path.package, search.name, search.want)) return symbol;
    }
    const auto outside = std::ranges::find_if(named, [](const PackagePaths::Path& path) { return !path.package; });
    if (outside != named.end() && !std::exchange(search.hidden, true)) search.named_import = outside->written.package;
  }

  for_each_path(*paths, search.name.id, [&](const PackagePaths::Path& path) {
    if (!path.package) {
      add_spelling(search.spellings, path.written);
    } else if (!search.hidden) {
      in_package(*path.package, search.name, search.want, &search.spellings);
    }
  });
  return std::nullopt;
}

std::optional<SymbolId> Lookup::in_package(ScopeId package, Name name, Want want, SpellingList* outside) const {
  if (!storage_.reexports.contains(package)) return declared(package, name, want);

  base::FlatSet<ScopeId> queue;
  queue.insert(package);
  for (std::uint32_t next = 0; next < queue.size(); ++next) {
    const ScopeId scope = queue.at_position(next).key;
    if (const std::optional<SymbolId> symbol = declared(scope, name, want)) return symbol;
    const PackagePaths* paths = storage_.reexports.find(scope);
    if (!paths) continue;
    for_each_path(*paths, name.id, [&](const PackagePaths::Path& path) {
      if (path.package) {
        queue.insert(*path.package);
      } else if (outside) {
        add_spelling(*outside, path.written);
      }
    });
  }
  return std::nullopt;
}

ClassChain Lookup::chain_of(ScopeId scope) {
  ClassChain chain{.scopes = {scope}};
  while (true) {
    const Site base = sites_.base_of(chain.scopes.back());
    if (base.is_outside()) chain.beyond = base;
    if (!base.is_inside() || model_.scopes[base.scope].kind != ScopeKind::Class) return chain;
    if (chain.scopes.size() == MaxChainLength || std::ranges::count(chain.scopes, base.scope) > 0) return chain;
    chain.scopes.push_back(base.scope);
  }
}

bool is_builtin_name(std::string_view name) { return std::ranges::find(BuiltinNames, name) != std::end(BuiltinNames); }

}  // namespace vlog_semantic::resolve
