// The members that a unit has by way of others: through base classes, the types of members, and re-exports.
//
// Every walk ends at a repeat, and notes what it reads for a dependency recording.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/workspace/index.hpp"

namespace vlog_semantic::workspace {

// The base classes without their packages, nearest first. A typedef has the type that it names as its base.
std::vector<std::string_view> base_chain(const WorkspaceIndex& index, std::string_view class_name);

// The member of the unit itself, or else of its nearest base that has one.
Defs own_chain(const WorkspaceIndex& index, std::string_view unit, std::string_view name,
               Reach reach = Reach::Ordinary);

// The member of the nearest package that this one re-exports the name from. Its own members are not searched.
Defs reexported_member(const WorkspaceIndex& index, std::string_view package, std::string_view name);

// What `unit::name` means: an own or inherited member, or else a re-exported one.
Defs visible_member(const WorkspaceIndex& index, std::string_view unit, std::string_view name,
                    Reach reach = Reach::Ordinary);

// The unit that a member's type names, unless the member or that unit is ambiguous. It need not be in the index.
std::optional<std::string_view> member_unit_in(const WorkspaceIndex& index, std::string_view unit,
                                               std::string_view member, Reach reach = Reach::Ordinary);

// The unit that `a::b::c` leads to, each further segment being a member of the unit so far. A hierarchical path
// must start at a module or an interface.
std::optional<std::string> fold_path(const WorkspaceIndex& index, std::string_view path, Reach reach = Reach::Ordinary);

// The unit's members and then those of each base, every name once. An owner's ordinary members come before its
// hierarchical ones, both in name order.
std::vector<NamedDef> own_members(const WorkspaceIndex& index, std::string_view unit, Reach reach = Reach::Ordinary);

// Every visible member of the unit that the path leads to, in name order.
std::vector<NamedDef> members_of_chain_in(const WorkspaceIndex& index, std::string_view path,
                                          Reach reach = Reach::Ordinary);

}  // namespace vlog_semantic::workspace
