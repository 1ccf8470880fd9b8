#pragma once

#include <cstdint>

#include "vlog_semantic/model.hpp"

namespace vlog_semantic::resolve {

enum class SiteKind : std::uint8_t { Nothing, Inside, Outside };

// Where the members of something are found.
struct Site {
  SiteKind kind = SiteKind::Nothing;
  bool hierarchical = false;  // reached through an instance or an interface
  bool dims_unknown = false;  // another file declares it, and may have declared an array
  std::uint32_t dims = 0;     // the array dimensions that are not yet selected
  ScopeId scope{};            // Inside: a scope of this file
  Spellings prefixes;         // Outside: paths for the workspace index to follow, at least one

  static Site inside(ScopeId scope) { return {.kind = SiteKind::Inside, .scope = scope}; }
  static Site inside(std::optional<ScopeId> scope) { return scope ? inside(*scope) : Site{}; }
  static Site outside(Spellings prefixes) {
    return prefixes.empty() ? Site{} : Site{.kind = SiteKind::Outside, .dims_unknown = true, .prefixes = prefixes};
  }

  bool is_nothing() const { return kind == SiteKind::Nothing; }
  bool is_inside() const { return kind == SiteKind::Inside; }
  bool is_outside() const { return kind == SiteKind::Outside; }

  Site marked(bool as_hierarchical = true) const {
    Site site = *this;
    site.hierarchical |= as_hierarchical;
    return site;
  }

  // Of something that this file declares with this type and so many more dimensions.
  Site array_of(std::size_t more_dims) const {
    Site site = *this;
    site.dims += more_dims;
    site.dims_unknown = false;
    return site;
  }

  // After `[index]`.
  Site element() const {
    Site site = array_of(0);
    if (dims > 0) --site.dims;
    return site;
  }
};

// The site of a symbol comes from names that are looked up, and a lookup passes through the sites of base classes.
// This is where that circle is cut: analysis works sites out on demand, a finished model has them stored.
class Sites {
 public:
  virtual Site of(SymbolId symbol) = 0;
  // Of the scope's `base`, as a type.
  virtual Site base_of(ScopeId scope) = 0;

 protected:
  ~Sites() = default;
};

}  // namespace vlog_semantic::resolve
