// Writing `index-cache-mcp` at the end of a run: one line per indexed file that has facts, in path order.
#include <fmt/format.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/cache.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_project/cache_file.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_mcp::project {
namespace {

namespace os = base::os;

constexpr std::int64_t StaleNs = std::int64_t{600} * 1'000'000'000;

// `index-cache-mcp.` + digits + `.tmp`
bool is_own_temporary(std::string_view name) {
  if (!name.starts_with("index-cache-mcp.") || !name.ends_with(".tmp")) return false;
  const std::string_view digits = name.substr(16, name.size() - 16 - 4);
  return !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

void remove_stale_temporaries(const base::Path& directory) {
  const std::int64_t now = files::Now::take().wall * 100;
  const base::Result<os::Listing> listing = os::list_directory(directory);
  if (!listing) return;
  for (const std::string& name : listing->names) {
    if (!base::is_valid_utf8(name) || !is_own_temporary(name)) continue;
    const base::Path entry = directory.join(base::Path(name));
    const base::Result<os::Metadata> metadata = os::link_metadata(entry);
    if (metadata && metadata->kind == os::FileKind::File && metadata->modified_ns < now - StaleNs) {
      static_cast<void>(os::remove_file(entry));
    }
  }
}

// Created only where nothing is, so that a planted link leads nowhere: a dangling one is not followed either.
base::Result<void> write_new(const base::Path& path, std::string_view bytes, std::uint32_t permissions) {
  std::optional<os::NewFile> file = TRY(os::NewFile::create(path, permissions));
  if (!file) return base::fail(fmt::format("{} exists", path.display()));
  return file->write_and_close(bytes);
}

}  // namespace

std::optional<base::Result<SavedCache>> Project::save_cache() const {
  // Rewriting it would cost a start from the cache nearly as much again as taking the records did.
  if (!index_cache || cache_current) return std::nullopt;
  const base::Path& directory = *index_cache;
  std::string text = tarvex_project::cache_file::header() + "\n";
  std::uint64_t lines = 0;
  for (const auto& [path, stamp] : stamps) {
    const vlog_semantic::workspace::FileFacts* facts = index.facts_for(path);
    if (facts == nullptr) continue;
    const std::optional<std::string> record = vlog_semantic::workspace::encode(*facts);
    if (!record) continue;
    tarvex_project::cache_file::append_line(text, stamp.hash, *record);
    text += '\n';
    ++lines;
  }

  if (const base::Result<void> created = os::create_directories(directory); !created) {
    return base::fail(created.error());
  }
  const base::Path ignore = directory.join(base::Path(".gitignore"));
  if (!os::link_metadata(ignore)) static_cast<void>(write_new(ignore, "*\n", 0644));
  remove_stale_temporaries(directory);

  const base::Path target = directory.join(base::Path(std::string(cache::OwnFileName)));
  const base::Path temporary =
      directory.join(base::Path(fmt::format("{}.{}.tmp", cache::OwnFileName, os::process_id())));
  // What a process of the same id left behind, or a link planted under that name, goes; it is not written through.
  static_cast<void>(os::remove_file(temporary));
  base::Result<void> written = write_new(temporary, text, 0644);
  if (written) written = os::rename(temporary, target);
  if (!written) {
    static_cast<void>(os::remove_file(temporary));
    return base::fail(written.error());
  }
  return SavedCache{.file = target, .records = lines};
}

}  // namespace tarvex_mcp::project
