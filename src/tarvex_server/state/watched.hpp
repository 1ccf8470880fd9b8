// Whether one path reported by the editor belongs to the project, by the rules a scan would apply to it.
#pragma once

#include <optional>

#include "base/path.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state::watched {

// The file's canonical path; for a file that is gone, its directory's joined with its name.
std::optional<base::Path> canonical(const base::Path& path);

// Whether a scan would take the path now. Reads the disk afresh and keeps nothing.
bool scope_could_take(const Workspace& workspace, const base::Path& path);

// Whether a scan would walk into the directory now: it is one of the scope's directories, or, where a scan walks
// below them, it lies in one and neither an exclude pattern nor an ignore file leaves it out.
bool scope_could_walk(const Workspace& workspace, const base::Path& directory);

// Whether a path the editor named is a folder that holds files of the project: one the index holds files below, as
// a folder moved or deleted was, or a directory that holds something and that a scan would walk now, as a folder
// moved or created there is. Editors name a folder, not each file below it.
bool project_folder(const Workspace& workspace, const base::Path& path);

}  // namespace tarvex_server::state::watched
