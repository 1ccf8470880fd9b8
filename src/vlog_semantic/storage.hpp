// The part of a model that only this library reads: its texts, and the tables behind lookups and queries.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/flat_map.hpp"
#include "base/table.hpp"
#include "vlog_semantic/groups.hpp"
#include "vlog_semantic/model.hpp"
#include "vlog_semantic/names.hpp"
#include "vlog_semantic/resolve/site.hpp"
#include "vlog_semantic/resolve/spellings.hpp"

namespace vlog_semantic {

// The symbols of many owners by name. The first that is entered for a name keeps it.
template <class Owner>
class SymbolsByName {
 public:
  bool enter(Owner owner, NameId name, SymbolId symbol) { return symbols_.insert(base::pair_key(owner, name), symbol); }

  std::optional<SymbolId> find(Owner owner, NameId name) const { return symbols_.get(base::pair_key(owner, name)); }

 private:
  base::FlatMap<std::uint64_t, SymbolId> symbols_;
};

// The imports or the exports of one scope, each once, arranged for looking up a name.
struct PackagePaths {
  struct Path {
    Import written;
    std::optional<ScopeId> package;  // when the file declares it
    std::uint32_t order = 0;
  };

  std::vector<Path> wildcards;
  base::FlatMap<NameId, std::vector<Path>> named;  // by item

  std::span<const Path> naming(NameId item) const {
    const std::vector<Path>* paths = named.find(item);
    return paths ? std::span(*paths) : std::span<const Path>();
  }
};

// A scope among all scopes by position, which is not always the order of their ids.
struct PlacedScope {
  ScopeId scope{};
  std::optional<std::uint32_t> enclosing;  // the place of the narrowest scope whose range holds this one's
};

struct Storage {
  NameTable names;
  resolve::SpellingPool spellings;

  // Filled by binding.
  SymbolsByName<ScopeId> declared;
  // A unit at file level does not lose its name to an earlier declaration. This links the file-level symbols of
  // one name, leaving out those that no lookup could tell from an earlier one.
  base::FlatMap<SymbolId, SymbolId> next_namesake;
  // What the other bodies of a symbol declare: its prototype, a rival `ifdef` branch, a generate arm of its label.
  SymbolsByName<SymbolId> declared_in_other_bodies;
  base::FlatMap<ScopeId, PackagePaths> imports;
  base::FlatMap<ScopeId, PackagePaths> reexports;  // `*::*` stands as the package's imports
  Groups<NameId, SymbolId> symbols_by_name;

  // Filled by resolving.
  base::Table<SymbolId, resolve::Site> sites;
  base::Table<ScopeId, resolve::Site> base_sites;

  // Filled last.
  Groups<SymbolId, ReferenceId> references_by_symbol;
  std::vector<SymbolId> symbols_by_position;
  std::vector<PlacedScope> scopes_by_position;
};

}  // namespace vlog_semantic
