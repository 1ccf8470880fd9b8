#include "tarvex_project/loader.hpp"

#include <algorithm>

#include "base/os/files.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project::loader {

namespace {

// What a thread checks of the lines at a time: a record holds kilobytes, so this is enough that handing it over costs
// nothing beside it, and a project's lines still come in enough parts to keep every thread busy.
constexpr std::size_t LinesAtATime = 64;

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

}  // namespace

std::shared_ptr<const std::string> read_cache_bytes(const base::Path& file) {
  return std::make_shared<const std::string>(base::os::read_regular_bytes(file).value_or(std::string()));
}

CacheLines read_cache(const base::Path& file, base::Pool* pool, const RecordScope& scope) {
  return read_cache(read_cache_bytes(file), pool, scope);
}

CacheLines read_cache(std::shared_ptr<const std::string> bytes, base::Pool* pool, const RecordScope& scope) {
  CacheLines read{.bytes = bytes ? std::move(bytes) : std::make_shared<const std::string>()};
  const std::vector<std::string_view> lines = cache_file::file_lines(*read.bytes);
  if (lines.empty()) return read;
  if (lines.front() != cache_file::header()) {
    read.header = CacheLines::Header::Foreign;
    return read;
  }
  read.header = CacheLines::Header::Matched;
  read.lines = parse_lines(std::span(lines).subspan(1), pool, scope, read.outside);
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
