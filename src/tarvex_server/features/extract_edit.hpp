// A module extraction's edit for the editor: the files it creates first, then the text edits of every file.
#pragma once

#include <span>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/extract/extract.hpp"

namespace tarvex_server::features::extract {

// Extracting the selection, which `site` describes, into a new module: the files of the modules it needs are read,
// and a file of the new module's name beside the selection's, which must be seen or it would be overwritten. The
// edit is addressed on `sources`.
struct Extracted {
  base::Result<vlog_refactor::RefactorEdit> edit;
  std::vector<vlog_refactor::scope::Source> sources;
};
Extracted extract_at(const state::Workspace& workspace, const vlog_refactor::extract::ExtractSite& site,
                     const vlog_refactor::extract::Selection& selection,
                     const vlog_refactor::extract::Options& options);

// Without files to create this is `encode_edit` unversioned. A created file's edits are placed on the
// empty text, so a buffer open under its path is ignored.
base::Result<WorkspaceEdit> workspace_edit(const state::Workspace& workspace, const vlog_refactor::RefactorEdit& edit,
                                           std::span<const vlog_refactor::scope::Source> sources);

}  // namespace tarvex_server::features::extract
