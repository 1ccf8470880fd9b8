#include "tarvex_server/features/organize_imports.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_refactor/imports.hpp"
#include "vlog_semantic/workspace/dependents.hpp"

namespace tarvex_server::features::imports {
namespace {

bool among(const ports::Sources& sources, const base::Path& path) {
  return std::ranges::any_of(sources, [&](const auto& source) { return source.path == path; });
}

std::vector<std::string> imported_at(const state::Document& document, std::uint32_t offset) {
  if (!document.large) {
    return vlog_refactor::imports::imported_packages_in(document.source.items, document.parse_diagnostics.size(),
                                                        document.text(), offset);
  }
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(document.text());
  return vlog_refactor::imports::imported_packages_in(parse.file.items, parse.diagnostics.size(), document.text(),
                                                      offset);
}

}  // namespace

std::optional<At> at(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset) {
  const state::Document* document = workspace.document(uri);
  if (!document || !document->path) return std::nullopt;
  At found{workspace.index_path_for(*document->path), {}};
  std::vector<std::string> work = imported_at(*document, offset);
  if (work.empty()) return std::nullopt;
  found.sources.push_back({found.path, std::string(document->text())});
  std::vector<std::string> visited;
  const auto& index = workspace.index();
  while (!work.empty()) {
    const std::string package = std::move(work.back());
    work.pop_back();
    if (std::ranges::find(visited, package) != visited.end()) continue;
    for (const auto& def : index.units(package)) {
      const base::Path* path = index.path_of(def.file);
      if (!path || among(found.sources, *path)) continue;
      if (base::Result<std::string> text = workspace.text_of(*path)) found.sources.push_back({*path, std::move(*text)});
    }
    vlog_semantic::workspace::dependents::note(vlog_semantic::workspace::DependencyKind::Reexports, package);
    const auto& reexports = index.tables().reexports;
    if (const auto listed = reexports.find(package); listed != reexports.end()) {
      std::vector<std::string> pushed;
      for (const auto& reexport : listed->second) {
        if (!index.path_of(reexport.file) || std::ranges::find(pushed, reexport.source) != pushed.end()) continue;
        pushed.push_back(reexport.source);
        work.push_back(reexport.source);
      }
    }
    visited.push_back(package);
  }
  return found;
}

base::Result<Organized> organize(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset) {
  std::optional<At> found = at(workspace, uri, offset);
  if (!found) return base::fail(std::string("there is no import run to organize at this position."));
  ports::CaretScope caret(workspace, *workspace.document(uri), found->path, found->sources);
  const vlog_refactor::imports::Organized organized =
      TRY(vlog_refactor::imports::organize(caret.scope, found->path, offset));
  WorkspaceEdit edit = TRY(encode_edit(workspace, organized.edit.edits, found->sources, false));
  return Organized{fmt::format("tarvex: organize imports (removes {}, sorts {})", organized.removed, organized.sorted),
                   std::move(edit), organized.edit.warnings};
}

}  // namespace tarvex_server::features::imports
