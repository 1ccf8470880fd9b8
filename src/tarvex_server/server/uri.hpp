// File URIs as this host spells them: `file://` with an empty or `localhost` host and a percent-encoded path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/path.hpp"

namespace tarvex_server::server {

// A scheme, a colon and no control characters: clients send raw blanks and non-ASCII.
bool is_uri(std::string_view text);
// None for another scheme, another host, a bad escape or a path that holds NUL.
std::optional<base::Path> uri_to_path(std::string_view uri);
// Of an absolute path.
std::string path_to_uri(const base::Path& path);

}  // namespace tarvex_server::server
