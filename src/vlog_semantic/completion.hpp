// What an editor asks about a path that is still being typed. These read only the model.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/semantics.hpp"

namespace vlog_semantic::resolve {

struct ExtendsChain {
  std::vector<ScopeId> scopes;  // the given one, then the classes of this file that it derives from
  std::string_view outside;     // the bare name of the next class, when another file declares it
};

ExtendsChain extends_chain(const Semantics& model, ScopeId scope);

// A path for the workspace index to follow.
struct OutsideOwner {
  std::string name;
  bool hierarchical = false;
};

// Whose members are offered: a scope of this file, the first of `outside` that has any, or nobody's.
struct MemberOwner {
  std::optional<ScopeId> scope;
  std::vector<OutsideOwner> outside;
};

// Of the path before a `.`, given as its segments without their selects.
MemberOwner spine_site(const Semantics& model, ScopeId scope, std::span<const std::string_view> spine);

// Of the name before a `::`.
MemberOwner unit_scope(const Semantics& model, ScopeId scope, std::string_view name);

}  // namespace vlog_semantic::resolve
