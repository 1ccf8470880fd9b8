// The files a start of either server has in its scope, as the cache and the index image keep them apart.
#pragma once

#include <optional>
#include <vector>

#include "base/path.hpp"

namespace tarvex_project {

// The files at or below any of `folders`, or every file when there is no list.
struct RecordScope {
  std::optional<std::vector<base::Path>> folders;

  bool holds(const base::Path& path) const;
  // Whether every file of `other` is a file of this scope.
  bool holds_all_of(const RecordScope& other) const;
  bool operator==(const RecordScope&) const = default;
};

}  // namespace tarvex_project
