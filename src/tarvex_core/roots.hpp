// Paths under a project's roots, and how they are shown: relative to the first root that holds them, with "/"
// between components.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/path.hpp"

namespace tarvex_core {

// Which root holds `path`, component by component; none when it lies outside them all.
std::optional<base::Path> root_of(std::span<const base::Path> roots, const base::Path& path);
// Relative to the first root that holds it; a path outside them all in its native form.
std::string relative(std::span<const base::Path> roots, const base::Path& path);
// The same led by the root's folder name when there are several roots, so that the text names one file of them
// all; in its native form when two roots share a folder name.
std::string relative_among(std::span<const base::Path> roots, const base::Path& path);

}  // namespace tarvex_core
