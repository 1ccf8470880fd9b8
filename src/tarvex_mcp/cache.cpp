#include "tarvex_mcp/cache.hpp"

#include <fmt/format.h>

#include "base/os/files.hpp"
#include "base/version.hpp"
#include "tarvex_project/cache_file.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_mcp::cache {

std::size_t Records::read(const base::Path& file, Source source, std::string& log) {
  base::Result<std::string> bytes = base::os::read_regular_bytes(file);
  if (!bytes) return 0;
  // The records are views into the file's bytes, which stay while a record of them is held.
  const auto kept = std::make_shared<const std::string>(*std::move(bytes));
  const std::vector<std::string_view> lines = tarvex_project::cache_file::file_lines(*kept);
  if (lines.empty()) return 0;
  if (lines.front() != tarvex_project::cache_file::header()) {
    log += fmt::format("tarvex-mcp: ignoring the index cache {}: not written by tarvex {}\n", file.display(),
                       base::version());
    return 0;
  }
  std::size_t valid = 0;
  for (std::optional<tarvex_project::cache_file::Line>& line :
       tarvex_project::cache_file::parse_lines(std::span(lines).subspan(1))) {
    if (!line) continue;
    ++valid;
    auto [entry, added] = entries_.try_emplace({std::move(line->path), line->content_hash});
    const bool also_own = !added && entry->second.in_own_file && entry->second.record == line->record;
    entry->second = Entry{
        .source = source,
        .record = line->record,
        .bytes = kept,
        .in_own_file = source == Source::Own || also_own,
        .checksum = line->checksum,
    };
  }
  return valid;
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

std::optional<vlog_semantic::workspace::FileFacts> Records::decode(const base::Path& path, std::string_view record) {
  std::optional<vlog_semantic::workspace::FileFacts> facts = vlog_semantic::workspace::decode(record);
  if (!facts || !(facts->path == path)) return std::nullopt;
  return facts;
}

}  // namespace tarvex_mcp::cache
