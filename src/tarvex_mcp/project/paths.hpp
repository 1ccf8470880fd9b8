// How the project's paths are shown: relative to the first root that holds them, with "/" between components. A
// path that would not show as printable UTF-8 (a newline in a name, a byte of no character) is shown as its `file`
// URI instead, every byte but letters, digits and `-._~/` written `%XX`; each argument that takes a path takes that
// form back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarvex_core/roots.hpp"

namespace tarvex_mcp::project {

using tarvex_core::root_of;

std::string relative(std::span<const base::Path> roots, const base::Path& path);
// The path that a `file` URI names, as `relative` writes it; none for any other text.
std::optional<std::string> from_file_uri(std::string_view text);

}  // namespace tarvex_mcp::project
