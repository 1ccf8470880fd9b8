#include "tarvex_core/roots.hpp"

#include <algorithm>

#include <fmt/format.h>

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

std::string relative_among(std::span<const base::Path> roots, const base::Path& path) {
  const std::optional<base::Path> root = root_of(roots, path);
  if (roots.size() < 2 || !root) return relative(roots, path);
  const std::optional<std::string_view> folder = root->file_name();
  const auto same_name = [&](const base::Path& other) { return other.file_name() == folder; };
  if (!folder || std::ranges::count_if(roots, same_name) > 1) return path.display();
  const std::string below = relative(std::span(&*root, 1), path);
  return below.empty() ? std::string(*folder) : fmt::format("{}/{}", *folder, below);
}

}  // namespace tarvex_core
