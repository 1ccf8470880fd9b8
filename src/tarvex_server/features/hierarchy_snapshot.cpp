#include "tarvex_server/features/hierarchy_snapshot.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "base/ascii.hpp"
#include "tarvex_server/protocol/uri.hpp"

namespace tarvex_server::features::design_hierarchy {
namespace {

using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::EditorPositions;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::WorkspaceIndex;

// Each file is turned into a URI at most once per snapshot.
struct FileTable {
  std::vector<protocol::Uri> files;
  std::map<FileId, std::optional<std::uint32_t>> ids;

  std::optional<std::uint32_t> of(const WorkspaceIndex& index, FileId file) {
    if (const auto known = ids.find(file); known != ids.end()) return known->second;
    std::optional<std::uint32_t> position;
    if (const base::Path* path = index.path_of(file)) {
      if (std::optional<protocol::Uri> uri = protocol::uri::path_to_uri(*path)) {
        position = static_cast<std::uint32_t>(files.size());
        files.push_back(std::move(*uri));
      }
    }
    ids.emplace(file, position);
    return position;
  }
};

std::array<std::uint32_t, 4> four(vlog_parser::Utf16Position start, vlog_parser::Utf16Position end) {
  return {start.line, start.character, end.line, end.character};
}

std::string lowered(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = base::to_lower(c);
  return copy;
}

}  // namespace

protocol::HierarchySnapshot snapshot(const WorkspaceIndex& index, std::uint64_t revision, bool complete) {
  FileTable table;
  std::vector<protocol::HierarchyModule> modules;
  std::map<std::tuple<FileId, std::uint32_t, std::uint32_t>, std::size_t> by_unit;
  for (const auto& [name, defs] : index.tables().units) {
    for (const vlog_semantic::workspace::Def& def : defs) {
      if (!def.is_instantiable() || !def.lines.positions) continue;
      const std::optional<std::uint32_t> file = table.of(index, def.file);
      if (!file) continue;
      const EditorPositions& at = *def.lines.positions;
      by_unit.insert_or_assign(std::tuple(def.file, def.name_range.start, def.name_range.end), modules.size());
      modules.push_back({.module_name = std::string(name),
                         .definition = {.file = *file,
                                        .range = four(at.start, at.end),
                                        .selection_range = four(at.name_start, at.name_end)},
                         .instances = {}});
    }
  }
  for (const auto& [name, edges] : index.instantiations()) {
    for (const vlog_semantic::workspace::InstantiationEdge& edge : edges) {
      const auto unit = by_unit.find(std::tuple(edge.file, edge.unit.name_range.start, edge.unit.name_range.end));
      if (unit == by_unit.end() || edge.instances.empty()) continue;
      const std::optional<std::uint32_t> file = table.of(index, edge.file);
      if (!file) continue;
      for (const vlog_semantic::workspace::InstanceOccurrence& instance : edge.instances) {
        const EditorPositions& at = instance.positions;
        modules[unit->second].instances.push_back(
            {.instance_name = instance.name,
             .module_name = std::string(name),
             .site = {
                 .file = *file, .range = four(at.start, at.end), .selection_range = four(at.name_start, at.name_end)}});
      }
    }
  }
  const auto uri = [&](std::uint32_t file) -> const std::string& { return table.files[file].text(); };
  for (protocol::HierarchyModule& module : modules) {
    std::ranges::stable_sort(module.instances,
                             [&](const protocol::HierarchyInstance& a, const protocol::HierarchyInstance& b) {
                               return std::tuple(lowered(a.instance_name), lowered(a.module_name), uri(a.site.file),
                                                 a.site.selection_range[0], a.site.selection_range[1]) <
                                      std::tuple(lowered(b.instance_name), lowered(b.module_name), uri(b.site.file),
                                                 b.site.selection_range[0], b.site.selection_range[1]);
                             });
  }
  std::ranges::stable_sort(modules, [&](const protocol::HierarchyModule& a, const protocol::HierarchyModule& b) {
    return std::tuple(lowered(a.module_name), uri(a.definition.file), a.definition.selection_range[0],
                      a.definition.selection_range[1]) < std::tuple(lowered(b.module_name), uri(b.definition.file),
                                                                    b.definition.selection_range[0],
                                                                    b.definition.selection_range[1]);
  });
  return {.schema_version = SchemaVersion,
          .revision = revision,
          .complete = complete,
          .files = std::move(table.files),
          .modules = std::move(modules)};
}

}  // namespace tarvex_server::features::design_hierarchy
