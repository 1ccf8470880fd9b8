// The files a refactoring may read and edit, each with its current text. A refactoring never reads the disk itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {

using Source = std::pair<base::Path, std::string>;

// Every project file, as a scan lists it, with its buffer's text or else the disk's. Unreadable files drop out.
std::vector<Source> sources(const Workspace& workspace);

// Only the files that a change to these modules can reach: the file at hand, those declaring, referring to or
// instantiating the modules, those whose words hold the first of `words`, and every open document. In path order.
std::vector<Source> module_sources_reaching(const Workspace& workspace, const base::Path& path,
                                            const std::vector<std::string>& modules,
                                            const std::vector<std::string>& words);

}  // namespace tarvex_server::state
