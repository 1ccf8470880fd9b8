// Writing `index-cache-mcp` at the end of a run: one line per indexed file that has facts, in path order; and
// `index-image-mcp` beside it, the resolution of the index of exactly those records.
#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "tarvex_mcp/cache.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_project/cache_dir.hpp"
#include "tarvex_project/cache_file.hpp"
#include "tarvex_project/index_image.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_mcp::project {
namespace {

namespace os = base::os;

// Created only where nothing is, so that a planted link leads nowhere: a dangling one is not followed either.
base::Result<void> write_new(const base::Path& path, std::string_view bytes, std::uint32_t permissions) {
  std::optional<os::NewFile> file = TRY(os::NewFile::create(path, permissions));
  if (!file) return base::fail(fmt::format("{} exists", path.display()));
  return file->write_and_close(bytes);
}

// Written under a temporary name of this process and renamed over the old file, so that a link planted under
// either name is replaced, never written through.
base::Result<void> replace_file(const base::Path& directory, std::string_view name, std::string_view bytes) {
  const base::Path target = directory.join(base::Path(std::string(name)));
  const base::Path temporary = directory.join(base::Path(fmt::format("{}.{}.tmp", name, os::process_id())));
  // What a process of the same id left behind, or a link planted under that name, goes; it is not written through.
  static_cast<void>(os::remove_file(temporary));
  base::Result<void> written = write_new(temporary, bytes, 0644);
  if (written) written = os::rename(temporary, target);
  if (!written) static_cast<void>(os::remove_file(temporary));
  return written;
}

}  // namespace

std::optional<base::Result<SavedCache>> Project::save_cache() const {
  // Rewriting it would cost a start from the cache nearly as much again as taking the records did.
  if (!index_cache || cache_current) return std::nullopt;
  const base::Path& directory = *index_cache;
  std::string text = tarvex_project::cache_file::header() + "\n";
  std::uint64_t lines = 0;
  // Of the records written, in path order and so in index order, while every indexed file has one.
  std::optional<std::vector<std::uint64_t>> checksums(std::in_place);
  for (const auto& [path, stamp] : stamps) {
    if (!index.file_id(path)) {
      checksums.reset();
      continue;
    }
    std::string_view record;
    std::uint64_t checksum = 0;
    std::optional<std::string> encoded;
    // A taken record is the digest of the content it was taken for, and the file still holds that content.
    if (const auto kept = taken.find(path); kept != taken.end() && kept->second.content_hash == stamp.hash) {
      record = kept->second.record;
      checksum = kept->second.checksum;
    } else {
      const vlog_semantic::workspace::FileFacts* facts = index.facts_for(path);
      if (facts != nullptr) encoded = vlog_semantic::workspace::encode(*facts);
      if (!encoded) {
        checksums.reset();
        continue;
      }
      record = *encoded;
      checksum = base::fnv1a(record);
    }
    tarvex_project::cache_file::append_line(text, stamp.hash, record, checksum);
    text += '\n';
    ++lines;
    if (checksums) checksums->push_back(checksum);
  }

  if (const base::Result<void> created = os::create_directories(directory); !created) {
    return base::fail(created.error());
  }
  const base::Path ignore = directory.join(base::Path(".gitignore"));
  if (!os::link_metadata(ignore)) static_cast<void>(write_new(ignore, "*\n", 0644));
  const std::string_view own[] = {cache::OwnFileName, cache::OwnImageName};
  tarvex_project::remove_stale_temporaries(directory, own);

  TRY(replace_file(directory, cache::OwnFileName, text));
  // A record that is dead, or a file without one, leaves the index something no start from these records builds.
  if (checksums && checksums->size() == index.path_count()) {
    if (const std::optional<std::string> resolution = index.resolution()) {
      const std::string_view parts[] = {*resolution};
      static_cast<void>(
          replace_file(directory, cache::OwnImageName, tarvex_project::encode_index_image(*checksums, parts)));
    }
  }
  return SavedCache{.file = directory.join(base::Path(std::string(cache::OwnFileName))), .records = lines};
}

}  // namespace tarvex_mcp::project
