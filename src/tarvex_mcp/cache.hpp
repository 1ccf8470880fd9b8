// The fact records of earlier runs that a project load may take instead of analysing a file: the server's own
// `index-cache-mcp`, rewritten whole at the end of every run, and the editor's server's `index-cache`; each with the
// index image written for its records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/path.hpp"
#include "base/pool.hpp"

namespace tarvex_mcp::cache {

inline constexpr std::string_view OwnFileName = "index-cache-mcp";
// What resolving the index of exactly the records of `index-cache-mcp` gave, written beside it.
inline constexpr std::string_view OwnImageName = "index-image-mcp";

enum class Source : std::uint8_t { Editor = 0, Own = 1 };

// A record still in its one-line form: decoding it is left to the caller, which may need only its checksum.
struct Taken {
  std::string_view record;                   // in `bytes`
  std::shared_ptr<const std::string> bytes;  // of the file it was read from
  Source source;
  // `index-cache-mcp` holds this record too, though the editor's line of the same content won.
  bool in_own_file = false;
  std::uint64_t checksum = 0;      // of the record
  std::uint64_t content_hash = 0;  // of the text it was made from
};

class Records {
 public:
  // Adds the valid lines of one cache file; a later line of the same path and content wins. A file with another
  // header is left out whole, and what to tell about it is appended to `log`. The number of valid lines.
  std::size_t read(const base::Path& file, Source source, std::string& log, base::Pool* pool = nullptr);
  // The record of that path as made from content of that hash, removed from the table.
  std::optional<Taken> take(const base::Path& path, std::uint64_t content_hash);
  // Whether `take` would give a record; it changes nothing, so other threads may ask while nobody takes.
  bool holds(const base::Path& path, std::uint64_t content_hash) const;

 private:
  struct Entry {
    Source source;
    std::string_view record;  // still in its one-line form, in `bytes`
    std::shared_ptr<const std::string> bytes;
    bool in_own_file = false;
    std::uint64_t checksum = 0;
  };

  // Ordered, so that paths equal component by component fall together.
  std::map<std::pair<base::Path, std::uint64_t>, Entry> entries_;
};

}  // namespace tarvex_mcp::cache
