#include "tarvex_core/roots.hpp"

namespace tarvex_core {

std::optional<base::Path> root_of(std::span<const base::Path> roots, const base::Path& path) {
  for (const base::Path& root : roots) {
    if (path.strip_prefix(root)) return root;
  }
  return std::nullopt;
}

std::string relative(std::span<const base::Path> roots, const base::Path& path) {
  for (const base::Path& root : roots) {
    const std::optional<base::Path> tail = path.strip_prefix(root);
    if (!tail) continue;
    std::string shown;
    for (const base::PathComponent& component : tail->components()) {
      if (!shown.empty()) shown += '/';
      shown += component.text;
    }
    return shown;
  }
  return path.display();
}

}  // namespace tarvex_core
