#include "tarvex_core/discovery.hpp"

#include <fmt/core.h>

#include "base/os/files.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;
using base::Path;
using base::Result;

// A broken link counts, so that it is reported instead of silently giving other settings.
bool is_config_file(const Path& path) {
  const Result<os::Metadata> entry = os::link_metadata(path);
  if (!entry) return false;
  const Result<os::Metadata> target = entry->kind == os::FileKind::Link ? os::metadata(path) : entry;
  return !target || target->kind == os::FileKind::File;
}

Result<SharedConfig> load(const Path& path) {
  const Result<std::string> text = os::read_text(path);
  if (!text) return base::fail(fmt::format("{}: {}", path.display(), text.error()));
  Result<FileConfig, ConfigProblem> config = parse_config(*text, path);
  if (!config) return base::fail(fmt::format("{}:{}: {}", path.display(), config.error().line, config.error().message));
  return std::make_shared<const FileConfig>(std::move(*config));
}

// The configuration file of the directory's own, where it has one.
std::optional<Path> config_file_in(const Path& directory) {
  for (const char* name : {"tarvex.toml", ".tarvex.toml"}) {
    if (Path path = directory.join(name); is_config_file(path)) return path;
  }
  return std::nullopt;
}

// Null when the directory has none of its own.
Result<SharedConfig> config_in(const Path& directory) {
  if (const std::optional<Path> path = config_file_in(directory)) return load(*path);
  return nullptr;
}

// In a worktree `.git` is a file.
bool ends_search(const Path& directory) { return !directory.file_name() || os::link_metadata(directory.join(".git")); }

}  // namespace

Discovery::Discovery(bool enabled)
    : enabled_(enabled), current_dir_(enabled ? os::current_dir() : "."), defaults_(std::make_shared<FileConfig>()) {}

Result<SharedConfig> Discovery::for_dir(const Path& directory) {
  if (!enabled_) return defaults_;
  return search_from(base::normalize_under(current_dir_, directory));
}

Result<SharedConfig> Discovery::for_file(const Path& file) {
  if (!enabled_) return defaults_;
  const Path absolute = base::normalize_under(current_dir_, file);
  return search_from(absolute.parent().value_or(absolute));
}

Result<SharedConfig> Discovery::search_from(Path directory) {
  // Below what the system can name there is no file to look at, however many directories the path goes on for.
  if (std::optional<Path> nameable = directory.nameable()) {
    directory = std::move(*nameable);
  } else {
    return defaults_;
  }
  std::vector<Path> passed;
  SharedConfig config;
  while (!config) {
    if (const auto known = by_directory_.find(directory); known != by_directory_.end()) {
      config = known->second;
      break;
    }
    passed.push_back(directory);
    config = TRY(config_in(directory));
    if (!config && ends_search(directory)) config = defaults_;
    if (!config) directory = *directory.parent();
  }
  for (Path& governed : passed) by_directory_.emplace(std::move(governed), config);
  return config;
}

std::optional<Path> config_dir(const Path& directory, const std::optional<Path>& ceiling) {
  for (Path at = directory; at.file_name() && at != ceiling; at = *at.parent()) {
    if (config_file_in(at)) return at;
    if (ends_search(at)) break;
  }
  return std::nullopt;
}

}  // namespace tarvex_core
