// Where both servers keep what they analysed: in a cache directory, each server's record file (the lines of
// `cache_file.hpp`) and beside it the index image of exactly those records. Each server has a store of its own there,
// under its own names, and the agent reads the editor's too; this is where either store's files are written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/function_ref.hpp"
#include "base/os/files.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace tarvex_project {

// How a store's file takes the place of the one before.
enum class Replace : std::uint8_t {
  // As a source is replaced: through a link, keeping the old file's permissions. What is no regular file, or is
  // read-only, stays as it is, and the write fails.
  AsSource,
  // By a new file, readable by all and writable by its owner as far as the umask lets, in the place of whatever
  // stands under the name: a link, a FIFO or an old file. Nothing is written through a link.
  ByName,
};

// One server's files in a cache directory.
struct Store {
  std::string_view records;
  std::string_view image;  // of the index of exactly the records
  Replace replace;

  // Both, as the servers look at them and sweep up after them.
  std::array<std::string_view, 2> names() const { return {records, image}; }
};

inline constexpr std::string_view IndexCacheName = "index-cache";
inline constexpr std::string_view IndexImageName = "index-image";

// The language server's: appended to whenever a file had to be analysed, rewritten when a whole scan ends.
inline constexpr Store EditorStore{.records = IndexCacheName, .image = IndexImageName, .replace = Replace::AsSource};
// The agent's: rewritten whole at the end of every run.
inline constexpr Store AgentStore{.records = "index-cache-mcp", .image = "index-image-mcp", .replace = Replace::ByName};

// Replaces `file` with what `fill` writes, piece by piece, as `replace` says.
base::Result<void> replace_store_file(const base::Path& file, Replace replace,
                                      base::FunctionRef<base::Result<void>(base::os::NewFile&)> fill);

// A record file as it is written: the header, then one line per record, handed to the file in pieces of a megabyte
// so that a large project's file is never held whole.
class RecordWriter {
 public:
  void add(std::uint64_t content_hash, std::string_view record, std::uint64_t checksum);

 private:
  friend base::Result<std::uint64_t> write_records(const base::Path&, const Store&,
                                                   base::FunctionRef<void(RecordWriter&)>);
  explicit RecordWriter(base::os::NewFile& file);
  // The last piece, with the file closed; what went wrong on the way, if anything did.
  base::Result<void> finish();

  base::os::NewFile& file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  base::Result<void> status_;
};

// Replaces the store's record file in `directory` with the lines that `lines` adds to the header. The number of
// bytes written.
base::Result<std::uint64_t> write_records(const base::Path& directory, const Store& store,
                                          base::FunctionRef<void(RecordWriter&)> lines);

}  // namespace tarvex_project
