// The structural refactorings as the editor asks for them: each chooses the files it must read and runs the
// refactoring driver on them, and a module extraction's edit creates its files first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/drive/structural.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/inline/site.hpp"

namespace tarvex_server::features::structural {

// A refactoring planned on the files it chose; the edit is addressed on those same `sources`.
struct Planned {
  base::Result<vlog_refactor::RefactorEdit> edit;
  std::vector<vlog_refactor::scope::Source> sources;
};

// At `offset` of the file at `path`, as the index spells it: the files of the modules concerned there and of the
// module around it are read.
Planned change_ports(const state::Workspace& workspace, vlog_refactor::drive::PortChange::Kind kind,
                     const base::Path& path, std::uint32_t offset);

// To a module named, whose declaring and instantiating files are read, or to the one at a place of `path`; the
// files declaring what the new port's declaration names (a package of its type) are read too.
Planned add_port(const state::Workspace& workspace, const base::Path& path,
                 const vlog_refactor::ports::find::ModuleTarget& module, std::string declaration);

// The selection, which `site` describes, into a new module: the files of the modules it needs are read, and a file
// of the new module's name beside the selection's, which must be seen or it would be overwritten.
Planned extract(const state::Workspace& workspace, const vlog_refactor::extract::ExtractSite& site,
                const vlog_refactor::extract::Selection& selection, const vlog_refactor::extract::Options& options);

// The instance at `offset`, which `site` describes: files whose words hold the instance's name may reach it through
// a hierarchical path, so they are read with the modules'.
Planned inline_instance(const state::Workspace& workspace, const vlog_refactor::inlining::InlineSite& site,
                        const base::Path& path, std::uint32_t offset);

// Without files to create this is `encode_edit` unversioned. A created file's edits are placed on the
// empty text, so a buffer open under its path is ignored.
base::Result<WorkspaceEdit> extraction_edit(const state::Workspace& workspace, const vlog_refactor::RefactorEdit& edit,
                                            std::span<const vlog_refactor::scope::Source> sources);

}  // namespace tarvex_server::features::structural
