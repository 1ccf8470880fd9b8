// A module extraction's edit for the editor: the files it creates first, then the text edits of every file.
#pragma once

#include "base/result.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_server::features::extract {

// Without files to create this is `encode_edit` unversioned. A created file's edits are placed on the
// empty text, so a buffer open under its path is ignored.
base::Result<WorkspaceEdit> workspace_edit(const state::Workspace& workspace, const vlog_refactor::RefactorEdit& edit,
                                           std::span<const vlog_refactor::scope::Source> sources);

}  // namespace tarvex_server::features::extract
