#include "tarvex_project/record_table.hpp"

namespace tarvex_project {

RecordTable::Read RecordTable::read(const base::Path& file, RecordSource source, base::Pool* pool) {
  loader::CacheLines read = loader::read_cache(file, pool);
  std::size_t valid = 0;
  for (std::size_t at = 0; at < read.lines.size(); ++at) {
    std::optional<cache_file::Line>& line = read.lines[at];
    if (!line) continue;
    ++valid;
    auto [entry, added] = entries_.try_emplace({std::move(line->path), line->content_hash});
    const bool also_own = !added && entry->second.in_own_file && entry->second.record == line->record;
    entry->second = Entry{
        .source = source,
        .record = line->record,
        .bytes = std::move(read.blocks[at]),
        .in_own_file = source == RecordSource::Own || also_own,
        .checksum = line->checksum,
    };
  }
  return {.header = read.header, .valid = valid};
}

bool RecordTable::holds(const base::Path& path, std::uint64_t content_hash) const {
  return entries_.contains({path, content_hash});
}

std::optional<TakenRecord> RecordTable::take(const base::Path& path, std::uint64_t content_hash) {
  const auto found = entries_.find({path, content_hash});
  if (found == entries_.end()) return std::nullopt;
  Entry entry = std::move(found->second);
  entries_.erase(found);
  return TakenRecord{.record = entry.record,
                     .bytes = std::move(entry.bytes),
                     .source = entry.source,
                     .in_own_file = entry.in_own_file,
                     .checksum = entry.checksum,
                     .content_hash = content_hash};
}

}  // namespace tarvex_project
