#include "tarvex_project/cache_dir.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/atomic.hpp"

namespace tarvex_project {
namespace {

using base::Path;

// Longer than any write of a cache file takes.
constexpr std::int64_t StaleNs = std::int64_t{600} * 1'000'000'000;

bool is_number(std::string_view text) { return !text.empty() && std::ranges::all_of(text, base::is_digit); }

// `{name}.{process}.tmp`
bool is_process_copy(std::string_view entry, std::string_view name) {
  constexpr std::string_view Suffix = ".tmp";
  if (!entry.starts_with(name) || !entry.ends_with(Suffix)) return false;
  entry.remove_prefix(name.size());
  if (entry.size() < 1 + Suffix.size() || !entry.starts_with('.')) return false;
  return is_number(entry.substr(1, entry.size() - 1 - Suffix.size()));
}

bool is_temporary(std::string_view entry, std::span<const std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view name) {
    return is_process_copy(entry, name) || tarvex_core::is_staged_temporary(entry, name);
  });
}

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

void remove_stale_temporaries(const Path& directory, std::span<const std::string_view> names) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const base::Result<base::os::Listing> listing = base::os::list_directory(directory);
  if (!listing) return;
  for (const std::string& name : listing->names) {
    if (!base::is_valid_utf8(name) || !is_temporary(name, names)) continue;
    const Path entry = directory.join(Path(name));
    const base::Result<base::os::Metadata> metadata = base::os::link_metadata(entry);
    if (metadata && metadata->kind == base::os::FileKind::File && metadata->modified_ns < now - StaleNs) {
      static_cast<void>(base::os::remove_file(entry));
    }
  }
}

}  // namespace tarvex_project
