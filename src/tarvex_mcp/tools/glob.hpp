// The path patterns of the tools that take files: `**` for any run of whole components, `*` and `?` within one.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/path.hpp"
#include "base/result.hpp"

namespace tarvex_mcp::tools::glob {

// Against a root-relative path with "/" between its components. A pattern without wildcards also matches every
// path below it.
bool path_match(std::string_view pattern, std::string_view path);
bool components_match(std::span<const std::string_view> patterns, std::span<const std::string_view> components);

// The part of a pattern below a root, without `.` and `..`; refused when `..` climbs out. `text` is the pattern
// as written, for the message and its trailing slash.
base::Result<std::string> normalize_relative_glob(std::string_view text, const base::Path& relative);

}  // namespace tarvex_mcp::tools::glob
