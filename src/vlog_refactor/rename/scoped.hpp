// How far a renamed declaration can reach beyond its file, so that warnings name only the textual mentions that
// may really refer to it. Only a declaration inside a module or interface, in a home without unreadable
// includes, is limited; every other mention is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "vlog_refactor/rename/carry.hpp"
#include "vlog_refactor/rename/home.hpp"
#include "vlog_refactor/rename/target.hpp"

namespace vlog_refactor::rename::scoped {

struct Scoping {
  std::string name;
  std::optional<std::string> unit;
  home::Graph graph;  // of every scope file
  home::Home home;
  std::unordered_set<std::string> invoked;  // macros invoked from the home's texts, through bodies too
  std::size_t file = 0;
  carry::Carriers carriers;
  vlog_semantic::SymbolId symbol{};
  bool limited = false;

  static Scoping make(scope::Scope& scope, const Target& target, std::span<const std::size_t> edited);
  // Whether a mention at the offset of a scope file can refer to the renamed declaration.
  bool keeps(const scope::Scope& scope, std::size_t file, bool after_dot, std::uint32_t offset) const;
};

// The module or interface around a declaration; none inside a package or class, and for a unit itself.
std::optional<std::string> unit_of(const vlog_semantic::Semantics& semantics, vlog_semantic::SymbolId symbol);

}  // namespace vlog_refactor::rename::scoped
