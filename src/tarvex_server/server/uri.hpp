// File URIs as this host spells them.
#pragma once

#include <optional>
#include <string_view>

#include "base/path.hpp"
#include "tarvex_server/protocol/uri.hpp"

namespace tarvex_server::server {

inline bool is_uri(std::string_view text) { return protocol::Uri::parse(std::string(text)).has_value(); }

inline std::optional<base::Path> uri_to_path(std::string_view text) {
  const std::optional<protocol::Uri> uri = protocol::Uri::parse(std::string(text));
  if (!uri) return std::nullopt;
  return protocol::uri::uri_to_path(*uri, base::HostFlavor);
}

}  // namespace tarvex_server::server
