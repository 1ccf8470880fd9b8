// Remembers which files are known to be formatted. A missing, stale or damaged cache costs only time,
// so nothing here fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/format_settings.hpp"

namespace tarvex_core {

// A text, and the settings under which it is formatted.
struct CacheEntry {
  std::uint64_t content_hash;
  // All are set, except the choices that the style `auto` is left to make.
  FormatSettings settings;

  friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

class Cache {
 public:
  // Without a directory it is `.tarvex_cache`. None when the cache file, or that default directory, is
  // a link or the like: a checkout could otherwise have any file of the user's overwritten.
  static std::optional<Cache> load(const std::optional<base::Path>& directory);

  // Files are known by their spelling. Many threads may ask at once.
  bool vouches_for(const base::Path& file, const CacheEntry& entry) const;
  void record(const base::Path& file, const CacheEntry& entry);

  // Keeps the entries of earlier runs, as long as their files exist.
  void save() const;

 private:
  explicit Cache(base::Path directory) : directory_(std::move(directory)) {}

  base::Path file() const { return directory_.join("cache"); }

  base::Path directory_;
  std::string as_loaded_;  // the file's text, which need not be written again
  std::map<std::string, CacheEntry, std::less<>> entries_;
};

// Creates the directory with a `.gitignore` that hides it, unless one is there already. Fails only when the directory
// cannot be made.
base::Result<void> prepare_cache_directory(const base::Path& directory);

}  // namespace tarvex_core
