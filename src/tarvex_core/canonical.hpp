// Canonical paths for many names in few directories.
#pragma once

#include <string_view>
#include <unordered_map>

#include "base/path.hpp"

namespace tarvex_core {

// What `base::os::identity` gives, for less: a name that is no link costs one look at it, since the
// canonical path of its directory is remembered. So it sees the disk as it stood when a path was first
// asked about, and lives for one walk or one gathering.
class CanonicalPaths {
 public:
  base::Path identity(const base::Path& path);
  // The same for `path`, the name `name` in `directory`, which the caller knows to be no link, as a directory
  // listing tells: it costs no look at all.
  const base::Path& identity_of_entry(const base::Path& path, const base::Path& directory, std::string_view name);

 private:
  std::unordered_map<base::Path, base::Path> known_;
};

}  // namespace tarvex_core
