// Finding the declaration of a plain name: outward through the scopes, their base classes and their imports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/storage.hpp"

namespace vlog_semantic::resolve {

// What the position of a name allows it to be. Other symbols of the name are passed over, so that
// `fifo fifo (...)` and `addr : coverpoint addr;` each mean the outer one.
enum class Want : std::uint8_t {
  Value,
  Callee,  // a value that is called
  Cover,   // a value, a coverpoint or a cross
  Any,     // a type or a value
  Head,    // before a `.`
  Type,
  Prefix,  // before `::`
  Design,  // a module or interface
  Package,
  Member,  // whatever its owner has of that name
};

// Where a lookup starts.
struct Viewpoint {
  ScopeId scope{};
  // An `extends` clause is read inside its class, but sees neither what it inherits nor, as the base, the class.
  std::optional<ScopeId> without_base_of;
  std::optional<SymbolId> without_symbol;
};

// A symbol, or else the ways in which another file may supply the name.
struct Found {
  std::optional<SymbolId> symbol;
  std::optional<ScopeId> found_in;
  Spellings imported;             // `p::*` and `p::name`, for the packages of other files
  std::string_view named_import;  // the package of the nearest `import p::name;` among those
  std::string_view base;          // the innermost on the way
};

// A class and the classes of this file that it derives from.
struct ClassChain {
  std::vector<ScopeId> scopes;
  Site beyond;  // what the last of them extends, when another file declares that
};

class Lookup {
 public:
  Lookup(const Semantics& model, Sites& sites, SpellingPool& spellings)
      : model_(model), storage_(*model.storage), sites_(sites), spellings_(spellings) {}

  Found find(const Viewpoint& from, Name name, Want want);
  // What the imports around a scope say about a name that is not declared there.
  Spellings imported_spellings(ScopeId scope, Name name);

  std::optional<SymbolId> declared(ScopeId scope, Name name, Want want) const;
  // Among a package's own names, then among those that it re-exports. What it re-exports from a package of
  // another file is added to `outside`.
  std::optional<SymbolId> in_package(ScopeId package, Name name, Want want, SpellingList* outside = nullptr) const;
  ClassChain chain_of(ScopeId scope);

 private:
  struct Search;

  Found search(const Viewpoint& from, Name name, Want want);
  std::optional<SymbolId> visible(ScopeId scope, const Search& search) const;
  std::optional<SymbolId> inherited(ScopeId scope, const Search& search);
  std::optional<SymbolId> imported(ScopeId scope, Search& search) const;

  const Semantics& model_;
  const Storage& storage_;
  Sites& sites_;
  SpellingPool& spellings_;
  base::FlatMap<std::uint64_t, Found> remembered_[std::to_underlying(Want::Member) + 1];  // by scope and name
};

// A name that the language itself declares in or around every class.
bool is_builtin_name(std::string_view name);

}  // namespace vlog_semantic::resolve
