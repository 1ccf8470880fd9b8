#include "vlog_semantic/workspace/members.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "base/text.hpp"

namespace vlog_semantic::workspace {
namespace {

std::optional<std::string_view> base_of(const WorkspaceIndex& index, std::string_view name) {
  dependents::note(DependencyKind::Bases, name);
  if (const auto bases = index.bases_of(name); !bases.empty()) return last_segment(bases.front().name);
  const Defs defs = index.units(name);
  if (defs.size() != 1 || defs.front().kind != SymbolKind::Typedef || defs.front().type_name.empty()) {
    return std::nullopt;
  }
  return last_segment(defs.front().type_name);
}

std::span<const InFile<Reexport>> reexports_of(const WorkspaceIndex& index, std::string_view package) {
  dependents::note(DependencyKind::Reexports, package);
  return index.reexports_of(package);
}

// The queue of a breadth-first walk, which takes each element once.
template <class T>
class Worklist {
 public:
  void push(const T& element) {
    if (seen_.insert(element).second) queue_.push_back(element);
  }
  std::optional<T> pop() { return next_ < queue_.size() ? std::optional(queue_[next_++]) : std::nullopt; }

 private:
  std::set<T> seen_;
  std::vector<T> queue_;
  std::size_t next_ = 0;
};

// Keeps the first member of each name.
class DistinctMembers {
 public:
  void add(NamedDef member) {
    if (seen_.insert(member.name).second) members_.push_back(member);
  }
  void add_all(const NameTable<Def>& table) {
    for (const auto& [name, defs] : table) add({name, &defs.front()});
  }
  std::vector<NamedDef> finish() && { return std::move(members_); }

 private:
  std::set<std::string_view> seen_;
  std::vector<NamedDef> members_;
};

void add_own_members(DistinctMembers& members, const WorkspaceIndex& index, std::string_view unit, Reach reach) {
  std::vector<std::string_view> owners = base_chain(index, unit);
  owners.insert(owners.begin(), unit);
  for (const std::string_view owner : owners) {
    members.add_all(index.members_of(owner));
    if (reach == Reach::Ordinary) continue;
    dependents::note(DependencyKind::HierMembers, owner);
    members.add_all(index.hier_members_of(owner));
  }
}

void add_reexported_members(DistinctMembers& members, const WorkspaceIndex& index, std::string_view unit) {
  // A package, and the one name wanted of it or "*".
  Worklist<std::pair<std::string_view, std::string_view>> hops;
  for (const Reexport& reexport : reexports_of(index, unit)) hops.push({reexport.source, reexport.name});
  while (const auto hop = hops.pop()) {
    const auto [package, name] = *hop;
    if (name == "*") {
      add_own_members(members, index, package, Reach::Ordinary);
      for (const Reexport& reexport : reexports_of(index, package)) hops.push({reexport.source, reexport.name});
      continue;
    }
    if (const Defs defs = own_chain(index, package, name); !defs.empty()) members.add({name, &defs.front()});
    for (const Reexport& reexport : reexports_of(index, package)) {
      if (reexport.admits(name)) hops.push({reexport.source, name});
    }
  }
}

}  // namespace

std::vector<std::string_view> base_chain(const WorkspaceIndex& index, std::string_view class_name) {
  std::vector<std::string_view> chain;
  std::set<std::string_view> seen;
  std::optional<std::string_view> next = base_of(index, class_name);
  while (next && *next != class_name && seen.insert(*next).second) {
    chain.push_back(*next);
    next = base_of(index, *next);
  }
  return chain;
}

Defs own_chain(const WorkspaceIndex& index, std::string_view unit, std::string_view name, Reach reach) {
  if (const Defs defs = index.member(unit, name, reach); !defs.empty()) return defs;
  for (const std::string_view base : base_chain(index, unit)) {
    if (const Defs defs = index.member(base, name, reach); !defs.empty()) return defs;
  }
  return {};
}

Defs reexported_member(const WorkspaceIndex& index, std::string_view package, std::string_view name) {
  Worklist<std::string_view> sources;
  const auto follow = [&](std::string_view exporter) {
    for (const Reexport& reexport : reexports_of(index, exporter)) {
      if (reexport.admits(name) && reexport.source != package) sources.push(reexport.source);
    }
  };
  follow(package);
  while (const auto source = sources.pop()) {
    if (const Defs defs = own_chain(index, *source, name); !defs.empty()) return defs;
    follow(*source);
  }
  return {};
}

Defs visible_member(const WorkspaceIndex& index, std::string_view unit, std::string_view name, Reach reach) {
  const Defs own = own_chain(index, unit, name, reach);
  return own.empty() ? reexported_member(index, unit, name) : own;
}

std::optional<std::string_view> member_unit_in(const WorkspaceIndex& index, std::string_view unit,
                                               std::string_view member, Reach reach) {
  const Defs defs = visible_member(index, unit, member, reach);
  if (defs.size() != 1 || defs.front().type_name.empty()) return std::nullopt;
  const std::string_view type = last_segment(defs.front().type_name);
  if (index.units(type).size() > 1) return std::nullopt;
  return type;
}

std::optional<std::string> fold_path(const WorkspaceIndex& index, std::string_view path, Reach reach) {
  std::optional<std::string_view> rest = path;
  std::optional<std::string_view> unit = base::take_piece(rest, "::");
  if (reach == Reach::Hierarchical) {
    const Defs tops = index.units(*unit);
    if (tops.empty() || !std::ranges::all_of(tops, &Def::is_instantiable)) return std::nullopt;
  }
  while (unit && rest) unit = member_unit_in(index, *unit, base::take_piece(rest, "::"), reach);
  return std::optional<std::string>(unit);
}

std::vector<NamedDef> own_members(const WorkspaceIndex& index, std::string_view unit, Reach reach) {
  DistinctMembers members;
  add_own_members(members, index, unit, reach);
  return std::move(members).finish();
}

std::vector<NamedDef> members_of_chain_in(const WorkspaceIndex& index, std::string_view path, Reach reach) {
  const std::optional<std::string> unit = fold_path(index, path, reach);
  if (!unit) return {};
  DistinctMembers members;
  add_own_members(members, index, *unit, reach);
  add_reexported_members(members, index, *unit);
  std::vector<NamedDef> sorted = std::move(members).finish();
  std::ranges::sort(sorted, {}, &NamedDef::name);
  return sorted;
}

}  // namespace vlog_semantic::workspace
