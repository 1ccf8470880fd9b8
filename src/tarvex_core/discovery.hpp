#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/config.hpp"

namespace tarvex_core {

using SharedConfig = std::shared_ptr<const FileConfig>;

// Finds the configuration that governs a place: the nearest `tarvex.toml` or `.tarvex.toml` at or above
// it, up to the root of the repository. That file governs alone; nothing is inherited.
// What was found is remembered, so a later change on the disk needs a new Discovery. For one thread.
class Discovery {
 public:
  // Switched off, every answer is the default configuration.
  explicit Discovery(bool enabled = true);

  // The place need not exist. Links are not resolved: a file is governed by where it was named.
  // An error names the configuration file, and the line where there is one.
  base::Result<SharedConfig> for_dir(const base::Path& directory);
  base::Result<SharedConfig> for_file(const base::Path& file);

 private:
  base::Result<SharedConfig> search_from(base::Path directory);

  bool enabled_;
  base::Path current_dir_;
  SharedConfig defaults_;
  std::unordered_map<base::Path, SharedConfig> by_directory_;
};

// The directory at or above `directory` that holds the configuration governing it, found as `Discovery` finds it
// but never in `ceiling` or the root of the file system, nor above them; none when no such directory holds one.
std::optional<base::Path> config_dir(const base::Path& directory, const std::optional<base::Path>& ceiling);

}  // namespace tarvex_core
