#include "tarvex_project/cache_dir.hpp"

#include <algorithm>
#include <vector>

#include <fmt/core.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"

namespace tarvex_project {
namespace {

using base::Path;

std::optional<std::string> variable(Environment environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Path> user_cache_dir(base::Flavor flavor, Environment environment) {
  if (std::optional<std::string> local = variable(environment, "LOCALAPPDATA")) return Path(*local, flavor);
  if (flavor == base::Flavor::Windows) return std::nullopt;
  if (std::optional<std::string> xdg = variable(environment, "XDG_CACHE_HOME")) {
    // A relative one would move with the working directory.
    if (Path(*xdg, flavor).is_absolute()) return Path(*xdg, flavor);
  }
  if (std::optional<std::string> home = variable(environment, "HOME"))
    return Path(*home, flavor).join(Path(".cache", flavor));
  return std::nullopt;
}

std::optional<Path> project_cache_dir(const Path& base, std::span<const Path> roots,
                                      const std::optional<Path>& filelist) {
  std::string key;
  if (!roots.empty()) {
    std::vector<std::string> texts;
    for (const Path& root : roots) texts.push_back(root.display());
    std::ranges::sort(texts);
    for (const std::string& text : texts) {
      if (!key.empty()) key += '\n';
      key += text;
    }
  } else if (filelist) {
    key = filelist->display();
  } else {
    return std::nullopt;
  }
  return base.join(Path("tarvex", base.flavor()))
      .join(Path("index", base.flavor()))
      .join(Path(fmt::format("{:016x}", base::fnv1a(key)), base.flavor()));
}

std::vector<std::string> unusable_cache_files(const Path& directory, std::span<const std::string_view> names) {
  std::vector<std::string> notes;
  for (const std::string_view name : names) {
    const Path file = directory.join(Path(std::string(name)));
    const base::Result<base::os::Metadata> found = base::os::metadata(file);
    if (found && found->kind != base::os::FileKind::File) {
      notes.push_back(
          fmt::format("{} is {}; the index cache is read without it", file.display(), base::os::NotARegularFile));
    }
  }
  return notes;
}

}  // namespace tarvex_project
