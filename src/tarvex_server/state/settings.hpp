// What the workspace state reads of the client's settings: the scope of the project and the index cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/path.hpp"

namespace tarvex_server::state {

struct IndexSettings {
  std::vector<std::string> exclude;              // patterns, after those of the project's configuration
  std::optional<base::Path> filelist;            // as the client wrote it; wins over every `tarvex.toml`
  std::uint64_t max_file_size = 1 << 20;         // bytes; a larger file is not indexed; 0 means no cap
  bool scope_is_workspace = false;               // the whole workspace, else the folders around the open files
  std::uint64_t scope_depth = 2;                 // how far an opened directory climbs towards its root
  bool persist = true;                           // keep an index cache on disk
  std::optional<base::Path> cache_path;          // where, as the client wrote it
  std::uint64_t large_file_threshold = 4 << 20;  // a longer buffer is served by text search; 0 means never

  // Whether a buffer of `size` bytes is served by text search.
  bool is_large(std::uint64_t size) const { return large_file_threshold != 0 && size > large_file_threshold; }

  friend bool operator==(const IndexSettings&, const IndexSettings&) = default;
};

}  // namespace tarvex_server::state
