// The records of earlier runs that a start may take instead of analysing a file, read from the cache files of both
// servers' stores: by path and by the content each was made from, and taken once each. The language server's own
// cache keeps only the last line of a path; this table keeps a line for each content, since the editor's file also
// holds the lines of buffers that were never saved, beside the line of the file on disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/path.hpp"
#include "base/pool.hpp"
#include "tarvex_project/loader.hpp"

namespace tarvex_project {

// Whose store a record was read from, as the reader sees it.
enum class RecordSource : std::uint8_t { Editor = 0, Own = 1 };

// A record still in its one-line form: decoding it is left to the caller, which may need only its checksum.
struct TakenRecord {
  std::string_view record;                   // in `bytes`
  std::shared_ptr<const std::string> bytes;  // what the read kept of the file it was read from
  RecordSource source;
  // The reader's own file holds this record too, though the editor's line of the same content won.
  bool in_own_file = false;
  std::uint64_t checksum = 0;      // of the record
  std::uint64_t content_hash = 0;  // of the text it was made from
};

class RecordTable {
 public:
  struct Read {
    loader::CacheLines::Header header;
    std::size_t valid;  // lines
  };
  // Adds the valid lines of one cache file; a later line of the same path and content wins. A file with another
  // header is left out whole.
  Read read(const base::Path& file, RecordSource source, base::Pool* pool = nullptr);
  // The record of that path as made from content of that hash, removed from the table.
  std::optional<TakenRecord> take(const base::Path& path, std::uint64_t content_hash);
  // Whether `take` would give a record; it changes nothing, so other threads may ask while nobody takes.
  bool holds(const base::Path& path, std::uint64_t content_hash) const;

 private:
  struct Entry {
    RecordSource source;
    std::string_view record;  // still in its one-line form, in `bytes`
    std::shared_ptr<const std::string> bytes;
    bool in_own_file = false;
    std::uint64_t checksum = 0;
  };

  // Ordered, so that paths equal component by component fall together.
  std::map<std::pair<base::Path, std::uint64_t>, Entry> entries_;
};

}  // namespace tarvex_project
