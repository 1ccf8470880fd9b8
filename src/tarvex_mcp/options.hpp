// The command line of `tarvex-mcp`.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"

namespace tarvex_mcp {

struct Options {
  std::vector<base::Path> roots;          // canonical directories, at least one, no two equal, in command-line order
  std::optional<base::Path> filelist;     // as typed
  std::optional<base::Path> index_cache;  // as typed
  bool read_only = false;
  bool verbose = false;
  // Threads that read and analyse files beside the server's, counting it; 0 is one per processor.
  std::size_t threads = 0;
};

inline constexpr std::string_view Usage =
    "usage: tarvex-mcp [--root DIR]... [--filelist FILE] [--index-cache DIR] [--read-only] [--verbose]\n";

// The arguments after the program name. Roots are looked at only once every argument was accepted, and the
// first bad one is the message.
base::Result<Options> parse_options(std::span<const std::string_view> arguments);

}  // namespace tarvex_mcp
