// The whole module hierarchy of the project in one answer, for an editor's tree view: every indexed module and
// interface with its definition and the instances written directly in it. Built from the index alone, which
// holds every position as the editor counts it.
#pragma once

#include <cstdint>

#include "tarvex_server/protocol/records.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::features::design_hierarchy {

inline constexpr std::uint32_t SchemaVersion = 2;

protocol::HierarchySnapshot snapshot(const vlog_semantic::workspace::WorkspaceIndex& index, std::uint64_t revision,
                                     bool complete);

}  // namespace tarvex_server::features::design_hierarchy
