// Any bytes are read as an index cache file. Nothing may crash, every accepted line must be written back the same,
// and the counts of the load must add up.
#include "tarvex_project/index_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/hash.hpp"
#include "base/result.hpp"
#include "tarvex_project/cache_file.hpp"
#include "vlog_semantic/workspace/record.hpp"

using namespace tarvex_project;

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "tarvex-fuzz-index-cache";
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = cache_file::file_lines(bytes);
  const bool header = !lines.empty() && lines.front() == cache_file::header();

  std::map<base::Path, cache_file::Line> last;
  std::uint64_t accepted = 0;
  for (std::size_t index = 1; header && index < lines.size(); ++index) {
    std::optional<cache_file::Line> line = cache_file::parse_line(lines[index]);
    if (!line) continue;
    ++accepted;
    const std::string again = cache_file::format_line(line->content_hash, line->record);
    const std::optional<cache_file::Line> reread = cache_file::parse_line(again);
    base::ensure(reread && reread->content_hash == line->content_hash && reread->record == line->record,
                 "an accepted line changes when it is written again");
    last.insert_or_assign(line->path, *line);
  }

  {
    std::ofstream(scratch() / std::string(IndexCacheName), std::ios::binary | std::ios::trunc) << bytes;
  }
  IndexCache cache = IndexCache::load(base::Path(scratch().string()), IndexCache());
  const auto& counters = cache.load_counters();
  base::ensure(counters.header_matched == header, "the header is judged differently");
  base::ensure(counters.lines == (header ? lines.size() - 1 : 0), "lines are lost");
  base::ensure(counters.entries + counters.superseded == accepted, "accepted lines are miscounted");
  base::ensure(counters.rejected + accepted == counters.lines, "refused lines are miscounted");
  base::ensure(cache.entries().size() == last.size(), "paths are lost");
  for (const auto& [path, entry] : cache.entries()) {
    const auto found = last.find(path);
    base::ensure(
        found != last.end() && found->second.record == entry.record.text && found->second.content_hash == entry.hash,
        "an entry is not the last line of its path");
    base::ensure(entry.checksum == base::fnv1a(entry.record.text), "a compaction would write a wrong checksum");
    // Records come from outside: decoding may refuse them, never crash.
    static_cast<void>(vlog_semantic::workspace::decode(entry.record.text));
  }
  return 0;
}
