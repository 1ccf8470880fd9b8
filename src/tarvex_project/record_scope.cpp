#include "tarvex_project/record_scope.hpp"

#include <algorithm>

namespace tarvex_project {

bool RecordScope::holds(const base::Path& path) const {
  return !folders || std::ranges::any_of(*folders, [&](const base::Path& folder) { return path.starts_with(folder); });
}

bool RecordScope::holds_all_of(const RecordScope& other) const {
  if (!folders) return true;
  return other.folders && std::ranges::all_of(*other.folders, [&](const base::Path& folder) { return holds(folder); });
}

}  // namespace tarvex_project
