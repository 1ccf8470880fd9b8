// Which files the project has: a filelist, a walk of the workspace, or the neighbourhood of the open files.
#include <algorithm>
#include <new>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_project/cache_dir.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_server/state/scan.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {
namespace {

// The index image a start reads ahead.
constexpr std::string_view AheadImageNames[] = {tarvex_project::IndexImageName};

// Of the roots that hold the path, the one with the most components; of two as deep, the later.
const base::Path* deepest_root_of(const std::vector<base::Path>& roots, const base::Path& path) {
  const base::Path* best = nullptr;
  std::size_t depth = 0;
  for (const base::Path& root : roots) {
    if (!path.starts_with(root)) continue;
    const std::size_t components = root.components().size();
    if (!best || components >= depth) {
      best = &root;
      depth = components;
    }
  }
  return best;
}

bool is_file_system_root(const base::Path& path) {
  return std::ranges::none_of(
      path.components(), [](const base::PathComponent& part) { return part.kind == base::PathComponent::Kind::Name; });
}

void sort_unique(std::vector<base::Path>& paths) {
  std::ranges::sort(paths);
  paths.erase(std::ranges::unique(paths).begin(), paths.end());
}

}  // namespace

std::optional<base::Path> deepest_root(const std::vector<base::Path>& roots, const base::Path& path) {
  const base::Path* root = deepest_root_of(roots, path);
  return root ? std::optional(*root) : std::nullopt;
}

void ScanAbsorbed::record(const base::Path& path, const std::optional<base::Path>& other,
                          std::optional<base::Path> canonical) {
  paths.insert(path);
  if (other) paths.insert(*other);
  if (!canonical) canonical = base::os::canonical(path);
  if (!canonical && other) canonical = base::os::canonical(*other);
  if (canonical) by_identity.try_emplace(std::move(*canonical), path);
}

std::optional<base::Path> Workspace::filelist_path() const {
  if (settings.filelist) {
    if (roots.empty() || settings.filelist->is_absolute()) return settings.filelist->normalize();
    return roots.front().join(*settings.filelist).normalize();
  }
  tarvex_core::Discovery discovery;
  for (const base::Path& root : roots) {
    const auto config = discovery.for_dir(root);
    if (config && (*config)->filelist) return (*config)->filelist->normalize();
  }
  return std::nullopt;
}

base::Path Workspace::raised(const base::Path& directory) const {
  const base::Path* root = deepest_root_of(roots, directory);
  // Outside every root no workspace folder stops a climb, which from a scratch file would take in all of its
  // folder's parents: the document's project is its own folder, or the one its configuration marks.
  if (!root) return tarvex_core::config_dir(directory, home).value_or(directory);
  base::Path climbed = directory;
  for (std::uint64_t level = 0; level < settings.scope_depth && climbed != *root; ++level) {
    std::optional<base::Path> parent = climbed.parent();
    // Neither the root of the file system nor the home folder is a neighbourhood: each holds all there is.
    if (!parent || parent->empty() || is_file_system_root(*parent) || parent == home) break;
    climbed = std::move(*parent);
  }
  return climbed;
}

std::vector<base::Path> Workspace::raised_dirs() const {
  std::vector<base::Path> raised_dirs;
  raised_dirs.reserve(opened.size());
  for (const base::Path& directory : opened) {
    // A document right in the root of the file system or the home folder has no neighbourhood.
    if (!is_file_system_root(directory) && directory != home) raised_dirs.push_back(raised(directory));
  }
  sort_unique(raised_dirs);
  return raised_dirs;
}

std::vector<base::Path> Workspace::scope_dirs() const {
  if (filelist_path() || (settings.scope_is_workspace && !roots.empty())) return {};
  return raised_dirs();
}

bool Workspace::reads_alone(const base::Path& scope_dir) const {
  if (roots.empty() && settings.scope_depth == 0) return true;
  // A scratch file's folder (right in /tmp, a download folder) holds whatever else lies there, below it too: only
  // a configuration says that the folder is a project.
  return !deepest_root_of(roots, scope_dir) && !tarvex_core::config_dir(scope_dir, home);
}

std::vector<std::string> Workspace::walk_excludes(tarvex_core::Discovery& discovery,
                                                  const base::Path& directory) const {
  std::vector<std::string> patterns;
  if (const auto config = discovery.for_dir(directory); config && (*config)->exclude) patterns = *(*config)->exclude;
  patterns.insert(patterns.end(), settings.exclude.begin(), settings.exclude.end());
  return patterns;
}

bool Workspace::set_client_settings(IndexSettings fresh) {
  const bool scope_changed =
      settings.exclude != fresh.exclude || settings.filelist.has_value() != fresh.filelist.has_value() ||
      (settings.filelist && settings.filelist->bytes() != fresh.filelist->bytes()) ||
      settings.max_file_size != fresh.max_file_size || settings.scope_is_workspace != fresh.scope_is_workspace ||
      settings.scope_depth != fresh.scope_depth;
  const bool cache_moved = settings.persist != fresh.persist ||
                           settings.cache_path.has_value() != fresh.cache_path.has_value() ||
                           (settings.cache_path && settings.cache_path->bytes() != fresh.cache_path->bytes());
  if (cache_moved) {
    cache = tarvex_project::IndexCache();
    pending_store_.reset();
  }
  settings = std::move(fresh);
  return scope_changed;
}

tarvex_project::index_cache::RecordScope Workspace::record_scope() const {
  // A filelist may name files anywhere: shared IP lives outside the project.
  if (filelist_path()) return {};
  std::vector<base::Path> folders = roots;
  for (base::Path& directory : scope_dirs()) {
    if (!deepest_root_of(roots, directory)) folders.push_back(std::move(directory));
  }
  return {.folders = std::move(folders)};
}

std::optional<base::Path> Workspace::cache_directory() const {
  if (!settings.persist) return std::nullopt;
  if (settings.cache_path) {
    if (settings.cache_path->is_absolute() || roots.empty()) return *settings.cache_path;
    return roots.front().join(*settings.cache_path);
  }
  if (storage_path) return *storage_path;
  const auto environment = [](std::string_view name) { return base::os::environment_variable(name); };
  const std::optional<base::Path> base = tarvex_project::user_cache_dir(base::HostFlavor, environment);
  if (!base) return std::nullopt;
  return tarvex_project::project_cache_dir(*base, roots, roots.empty() ? filelist_path() : std::nullopt);
}

void Workspace::write_index_image(std::vector<std::uint64_t> records, std::string resolution, std::string candidates) {
  finish_image_write();
  if (!cache.dir()) return;
  base::Pool& pool = scan_pool();
  // The image says the scope it was written in, so that a start of a narrower one, which it cannot fit, leaves it
  // unread.
  image_write_ =
      pool.submit([directory = *cache.dir(), records = std::move(records), resolution = std::move(resolution),
                   candidates = std::move(candidates), scope = record_scope()] {
        const std::string_view parts[ImageParts] = {resolution, candidates};
        tarvex_project::write_index_image(directory, records, parts, tarvex_project::EditorStore.image,
                                          tarvex_project::EditorStore.replace, scope);
        return true;
      });
  if (pool.threads() == 1) finish_image_write();
}

void Workspace::finish_image_write() {
  if (image_write_.valid()) image_write_.take();
}

void Workspace::read_store_ahead() {
  std::optional<base::Path> directory = cache_directory();
  if (!directory || cache.dir() == directory) return;
  // One begun for the same directory while the start waited goes on.
  if (store_ahead_.valid() && store_ahead_dir_ == directory) return;
  store_ahead_dir_ = directory;
  base::Pool& pool = scan_pool();
  // The cache's file first: the scan's first step wants it, the image only the scan's end.
  store_ahead_ = pool.submit([directory = *directory, pool = &pool, files = files_ahead_, scope = record_scope()] {
    tarvex_project::IndexCache::ReadAhead ahead = tarvex_project::IndexCache::read_ahead(directory, pool, scope);
    if (files) {
      std::map<base::Path, std::uint64_t> hashes;
      for (const auto& [path, entry] : ahead.entries.map) hashes.emplace_hint(hashes.end(), path, entry.hash);
      files->cached(std::move(hashes));
    }
    return ahead;
  });
  image_ahead_ = {};
  if (index().path_count() == 0) {
    // The completion store is decoded beside the image's resolution: the start wants both at the scan's end.
    // An image of a wider scope holds records this start will not have, and is as large as that scope's index.
    image_ahead_ =
        pool.submit([directory = *directory, pool = &pool, scope = record_scope()]() -> std::optional<ImageReadAhead> {
          base::Pool::Task<std::optional<Candidates>> reading;
          const auto read_store = [&](const tarvex_project::IndexImage& image) {
            if (image.parts.size() <= CandidateStore) return;
            reading = pool->submit(
                [part = std::string(image.parts[CandidateStore]), pool] { return Candidates::from_image(part, pool); });
          };
          std::optional<tarvex_project::loader::ImageAhead> image =
              tarvex_project::loader::read_image_ahead(directory, AheadImageNames, 1, pool, read_store, scope);
          std::optional<Candidates> store = reading.valid() ? reading.take() : std::nullopt;
          if (!image) return std::nullopt;
          return ImageReadAhead{.image = *std::move(image), .store = std::move(store)};
        });
  }
}

std::optional<Workspace::ImageReadAhead> Workspace::take_image_ahead(const std::optional<base::Path>& directory) {
  base::Pool::Task<std::optional<ImageReadAhead>> ahead = std::move(image_ahead_);
  if (!ahead.valid() || !directory || store_ahead_dir_ != directory) return std::nullopt;
  try {
    return ahead.take();
  } catch (const std::bad_alloc&) {
    // The image only saves the work of building the index from the facts, which the scan then does.
    return std::nullopt;
  }
}

void Workspace::open_store(ScanTrace* trace) {
  if (!pending_store_) return;
  const auto from = trace ? trace->now() : std::nullopt;
  std::optional<base::Path> directory = *std::exchange(pending_store_, std::nullopt);
  if (directory) {
    const auto names = tarvex_project::EditorStore.names();
    for (std::string& note : tarvex_project::unusable_cache_files(*directory, names)) {
      if (noted_caches_.insert(note).second) cache_notes_.push_back(std::move(note));
    }
    // A server killed while it wrote the cache or its image left the temporary file, as large as the image.
    tarvex_project::remove_stale_temporaries(*directory, names);
  }
  std::optional<tarvex_project::IndexCache::ReadAhead> ahead;
  if (store_ahead_.valid()) ahead = store_ahead_.take();
  cache = tarvex_project::IndexCache::load(std::move(directory), std::move(cache), &scan_pool(), std::move(ahead),
                                           record_scope());
  if (trace) {
    // A load starts the cache's figures again.
    trace->cache = {};
    trace->add(&ScanTrace::cache_open, from);
  }
}

}  // namespace tarvex_server::state
