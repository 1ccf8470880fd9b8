// Which changed files concern the project: a Verilog or SystemVerilog source by its extension, or the filelist in
// force.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/path.hpp"

namespace tarvex_server::server::watch {

bool watched(const base::Path& path, const std::optional<base::Path>& filelist);
// The URIs of a batch of file events.
bool touches_scope(const std::vector<std::string>& uris, const std::optional<base::Path>& filelist);
// The changed project paths, sorted and without repeats; none when the filelist itself changed.
std::optional<std::vector<base::Path>> scope_files(const std::vector<std::string>& uris,
                                                   const std::optional<base::Path>& filelist);

}  // namespace tarvex_server::server::watch
