#include "tarvex_project/loader.hpp"

#include <algorithm>

#include "base/line_pieces.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project::loader {

namespace {

// What a thread checks of the lines at a time: a record holds kilobytes, so this is enough that handing it over costs
// nothing beside it, and the lines of one piece of the file (`CachePiece`, hundreds of records) still come in
// enough parts to keep every thread busy.
constexpr std::size_t LinesAtATime = 8;

std::vector<std::optional<cache_file::Line>> parse_lines(std::span<const std::string_view> lines, base::Pool* pool,
                                                         const RecordScope& scope, std::uint64_t& outside) {
  if (!pool || pool->threads() == 1 || lines.size() <= LinesAtATime) {
    return cache_file::parse_lines(lines, scope, outside);
  }
  std::vector<std::optional<cache_file::Line>> parsed(lines.size());
  const std::size_t parts = (lines.size() + LinesAtATime - 1) / LinesAtATime;
  std::vector<std::uint64_t> outside_of(parts);
  pool->for_each(parts, [&](std::size_t part) {
    const std::span<const std::string_view> these =
        lines.subspan(part * LinesAtATime).first(std::min(LinesAtATime, lines.size() - part * LinesAtATime));
    std::vector<std::optional<cache_file::Line>> made = cache_file::parse_lines(these, scope, outside_of[part]);
    std::ranges::move(made, parsed.begin() + static_cast<std::ptrdiff_t>(part * LinesAtATime));
  });
  for (const std::uint64_t count : outside_of) outside += count;
  return parsed;
}

// Keeps what `parsed` accepted of a piece's lines: the piece itself when it accepted every line, as a start with the
// same scope as the last one does, so that nothing is copied; otherwise only their records, copied into a block of
// their own, so that the piece's room goes on to the next piece.
void keep(std::string& piece, std::vector<std::optional<cache_file::Line>> parsed, CacheLines& read) {
  std::shared_ptr<const std::string> block;
  if (std::ranges::all_of(parsed, [](const auto& line) { return line.has_value(); })) {
    block = std::make_shared<const std::string>(std::move(piece));
  } else {
    std::size_t bytes = 0;
    for (const auto& line : parsed) bytes += line ? line->record.size() : 0;
    auto records = std::make_shared<std::string>();
    records->reserve(bytes);
    for (auto& line : parsed) {
      if (!line) continue;
      const std::size_t at = records->size();
      records->append(line->record);
      line->record = std::string_view(*records).substr(at, line->record.size());
    }
    block = std::move(records);
  }
  for (auto& line : parsed) {
    read.blocks.push_back(line ? block : nullptr);
    read.lines.push_back(std::move(line));
  }
}

// Takes the header from the first piece's lines: false when the file is another version's, whose lines count for
// nothing and are not read on.
bool take_header(std::vector<std::string_view>& lines, CacheLines& read) {
  read.header = lines.front() == cache_file::header() ? CacheLines::Header::Matched : CacheLines::Header::Foreign;
  lines.erase(lines.begin());
  return read.header == CacheLines::Header::Matched;
}

}  // namespace

CacheLines read_cache(const base::Path& file, base::Pool* pool, const RecordScope& scope) {
  CacheLines read;
  // A file of one line feed has no line at all, as `cache_file::file_lines` reads a file; one that only begins with
  // one has an empty first line, which is no header.
  bool begins_with_a_feed = false;
  const base::Result<void> done = base::read_line_pieces(file, CachePiece, [&](std::string& piece) {
    if (read.header == CacheLines::Header::Missing && !begins_with_a_feed && piece == "\n") {
      begins_with_a_feed = true;
      return true;
    }
    std::vector<std::string_view> lines = cache_file::piece_lines(piece);
    if (begins_with_a_feed) lines.insert(lines.begin(), std::string_view());
    if (read.header == CacheLines::Header::Missing && !take_header(lines, read)) return false;
    keep(piece, parse_lines(lines, pool, scope, read.outside), read);
    return true;
  });
  if (begins_with_a_feed && read.header == CacheLines::Header::Missing) return {};
  // A file that could not be read to its end is read as none, as one that could not be read at all.
  if (!done) return {};
  return read;
}

std::vector<FileFacts> analyse(std::span<const SourceText> files) {
  std::vector<FileFacts> facts;
  facts.reserve(files.size());
  for (const SourceText& file : files) facts.push_back(analyse(file.path, file.text));
  return facts;
}

FileFacts analyse(const base::Path& path, std::string_view text) {
  return vlog_semantic::workspace::analyzed_facts(path, text).facts;
}

std::optional<Matched> match_image(const base::Path& directory, std::span<const std::string_view> names,
                                   std::span<const std::uint64_t> checksums, std::size_t parts, HeldRecords held,
                                   base::Pool* pool, ImageFits fits) {
  return match_image(std::nullopt, directory, names, checksums, parts, held, pool, fits);
}

std::optional<ImageAhead> read_image_ahead(const base::Path& directory, std::span<const std::string_view> names,
                                           std::size_t parts, base::Pool* pool, ImageFits opened,
                                           const RecordScope& scope) {
  for (const std::string_view name : names) {
    std::optional<IndexImage> image = open_index_image(directory, name, scope);
    if (!image || image->parts.size() < parts || image->parts.empty()) continue;
    opened(*image);
    std::optional<WorkspaceIndex::Resolution> resolution =
        WorkspaceIndex::read_resolution(image->parts.front(), image->record_count(), pool);
    if (!resolution) return std::nullopt;
    return ImageAhead{.name = name, .image = *std::move(image), .resolution = *std::move(resolution)};
  }
  return std::nullopt;
}

std::optional<Matched> match_image(std::optional<ImageAhead> ahead, const base::Path& directory,
                                   std::span<const std::string_view> names, std::span<const std::uint64_t> checksums,
                                   std::size_t parts, HeldRecords held, base::Pool* pool, ImageFits fits) {
  if (ahead && !ahead->image.written_for(checksums)) ahead.reset();
  std::optional<std::vector<std::shared_ptr<const HeldFacts>>> records;
  for (const std::string_view name : names) {
    // A name before the one read ahead did not open then, but may have been written since.
    std::optional<WorkspaceIndex::Resolution> resolution;
    std::optional<IndexImage> image;
    if (ahead && ahead->name == name) {
      image = std::move(ahead->image);
      resolution = std::move(ahead->resolution);
      ahead.reset();
    } else {
      image = read_index_image(directory, checksums, name);
    }
    if (!image || image->parts.size() < parts || image->parts.empty()) continue;
    if (!records) records = held();
    fits(*image);
    std::optional<WorkspaceIndex> index = resolution
                                              ? WorkspaceIndex::with_resolution(*records, *std::move(resolution))
                                              : WorkspaceIndex::with_resolution(*records, image->parts.front(), pool);
    if (index) return Matched{*std::move(index), *std::move(image)};
  }
  return std::nullopt;
}

std::optional<FileFacts> decode(const base::Path& path, std::string_view record) {
  std::optional<FileFacts> facts = vlog_semantic::workspace::decode(record);
  if (!facts || !(facts->path == path)) return std::nullopt;
  return facts;
}

}  // namespace tarvex_project::loader
