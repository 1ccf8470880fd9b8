#include "tarvex_mcp/cache.hpp"

#include <fmt/format.h>

#include "base/version.hpp"
#include "tarvex_project/loader.hpp"

namespace tarvex_mcp::cache {

std::size_t Records::read(const base::Path& file, Source source, std::string& log, base::Pool* pool) {
  using Header = tarvex_project::loader::CacheLines::Header;
  tarvex_project::loader::CacheLines read = tarvex_project::loader::read_cache(file, pool);
  if (read.header == Header::Foreign) {
    log += fmt::format("tarvex-mcp: ignoring the index cache {}: not written by tarvex {}\n", file.display(),
                       base::version());
  }
  std::size_t valid = 0;
  for (std::optional<tarvex_project::cache_file::Line>& line : read.lines) {
    if (!line) continue;
    ++valid;
    auto [entry, added] = entries_.try_emplace({std::move(line->path), line->content_hash});
    const bool also_own = !added && entry->second.in_own_file && entry->second.record == line->record;
    entry->second = Entry{
        .source = source,
        .record = line->record,
        .bytes = read.bytes,
        .in_own_file = source == Source::Own || also_own,
        .checksum = line->checksum,
    };
  }
  return valid;
}

bool Records::holds(const base::Path& path, std::uint64_t content_hash) const {
  return entries_.contains({path, content_hash});
}

std::optional<Taken> Records::take(const base::Path& path, std::uint64_t content_hash) {
  const auto found = entries_.find({path, content_hash});
  if (found == entries_.end()) return std::nullopt;
  Entry entry = std::move(found->second);
  entries_.erase(found);
  return Taken{.record = entry.record,
               .bytes = std::move(entry.bytes),
               .source = entry.source,
               .in_own_file = entry.in_own_file,
               .checksum = entry.checksum,
               .content_hash = content_hash};
}

}  // namespace tarvex_mcp::cache
