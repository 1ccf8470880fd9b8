// What a path means, one segment at a time. Nothing here reads the tree or records anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vlog_semantic/resolve/lookup.hpp"

namespace vlog_semantic::resolve {

// No real path is longer, and the spellings of one grow with the square of its length.
inline constexpr std::size_t MaxSegments = 32;

// A first segment that is no name, but says how to read the second.
enum class Anchor : std::uint8_t { None, Root, CompilationUnit };

// A path, as far as it has been read.
struct Meaning {
  Name name;                             // the last segment
  std::optional<Resolution> resolution;  // none when the last segment gets no reference
  Role role = Role::Name;
  std::optional<ScopeId> found_in;
  bool hierarchical = false;
  Site site;

  std::uint8_t segments = 1;
  Anchor anchor = Anchor::None;
  std::string_view self_base;  // directly after `this` or `super`: the base through which members are inherited

  bool is_unresolved() const { return resolution && resolution->is_unresolved(); }
  std::optional<SymbolId> symbol() const {
    return resolution && resolution->is_local() ? std::optional(resolution->symbol) : std::nullopt;
  }
};

// How a later segment is reached.
enum class Access : std::uint8_t {
  Dot,
  DotCall,     // `.name(...)`
  Scoped,      // `::name`
  ScopedType,  // the same where the name stands as a type, before a further `::`, or in an import
};

// For a segment after `::` in a position with this want.
inline Access scoped_access(Want want) {
  return is_any_of(want, Want::Type, Want::Prefix, Want::Design) ? Access::ScopedType : Access::Scoped;
}

class Paths {
 public:
  Paths(const Semantics& model, Sites& sites, SpellingPool& spellings)
      : model_(model), sites_(sites), spellings_(spellings), lookup_(model, sites, spellings) {}

  // The first segment may also be `this`, `super`, `$root`, `$unit` or a word that is no name at all.
  Meaning first(const Viewpoint& from, Name name, Want want);
  Meaning step(const Meaning& owner, Name name, Access access);

  Meaning local(SymbolId symbol, Name name, Role role);
  // Without parents and without imports.
  std::optional<SymbolId> member(ScopeId id, Name name);

  Lookup& lookup() { return lookup_; }

 private:
  Meaning plain(const Viewpoint& from, Name name, Want want);
  Meaning undeclared(const Found& found, Name name, Want want);
  Meaning undeclared_head(const Found& found, Name name);
  SpellingList& add_supplied(SpellingList& list, const Found& found, Name name);
  Meaning self(ScopeId scope, Name word);
  Meaning step_inside(const Meaning& owner, Name name, Access access);
  Meaning step_outside(const Meaning& owner, const Site& site, Name name, Access access);
  Meaning step_from_root(Name name);

  const Semantics& model_;
  Sites& sites_;
  SpellingPool& spellings_;
  Lookup lookup_;
};

// The scope itself, unless it is closed.
ScopeId nearest_lexical(const Semantics& model, ScopeId scope);

}  // namespace vlog_semantic::resolve
