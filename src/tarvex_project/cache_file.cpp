#include "tarvex_project/cache_file.hpp"

#include <iterator>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project::cache_file {
namespace {

constexpr std::size_t HashDigits = 16;

// 16 digits, or a plus sign in place of the first.
std::optional<std::uint64_t> read_hash(std::string_view field) {
  if (field.size() != HashDigits) return std::nullopt;
  return base::parse_unsigned(field, 16);
}

// A line's three fields and its record's path, its checksum not yet compared with its record.
struct Fields {
  std::uint64_t content_hash;
  std::string_view record;
  std::uint64_t checksum;
  base::Path path;
};

// The fields of a line, or none; none and `outside` set, before the line's text is checked, for a line whose
// record is of a file outside `scope`.
std::optional<Fields> fields_of(std::string_view line, const RecordScope& scope, bool& outside) {
  if (line.find('\t') != HashDigits) return std::nullopt;
  const std::optional<std::uint64_t> content_hash = read_hash(line.substr(0, HashDigits));
  if (!content_hash) return std::nullopt;
  const std::size_t last_tab = line.rfind('\t');
  if (last_tab == HashDigits) return std::nullopt;
  const std::optional<std::uint64_t> checksum = read_hash(line.substr(last_tab + 1));
  if (!checksum) return std::nullopt;
  const std::string_view record = line.substr(HashDigits + 1, last_tab - HashDigits - 1);
  std::optional<base::Path> path = vlog_semantic::workspace::record_path(record);
  if (!path) return std::nullopt;
  if (!scope.holds(*path)) {
    outside = true;
    return std::nullopt;
  }
  if (!base::is_valid_utf8(line)) return std::nullopt;
  return Fields{.content_hash = *content_hash, .record = record, .checksum = *checksum, .path = *std::move(path)};
}

// The line of these fields, given the hash of their record.
std::optional<Line> line_of(Fields& fields, std::uint64_t record_hash) {
  if (record_hash != fields.checksum) return std::nullopt;
  return Line{.content_hash = fields.content_hash,
              .record = fields.record,
              .checksum = fields.checksum,
              .path = std::move(fields.path)};
}

}  // namespace

std::string header() {
  return fmt::format("tarvex-index-cache\t{}\t{}\t{}", RecordFormat, AnalysisFormat, base::version());
}

std::string format_line(std::uint64_t content_hash, std::string_view record) {
  std::string line;
  append_line(line, content_hash, record);
  return line;
}

void append_line(std::string& target, std::uint64_t content_hash, std::string_view record) {
  append_line(target, content_hash, record, base::fnv1a(record));
}

void append_line(std::string& target, std::uint64_t content_hash, std::string_view record, std::uint64_t checksum) {
  target.reserve(target.size() + record.size() + 2 * (HashDigits + 1));
  fmt::format_to(std::back_inserter(target), "{:016x}\t", content_hash);
  target += record;
  fmt::format_to(std::back_inserter(target), "\t{:016x}", checksum);
}

std::optional<Line> parse_line(std::string_view line) {
  bool outside = false;
  std::optional<Fields> fields = fields_of(line, {}, outside);
  return fields ? line_of(*fields, base::fnv1a(fields->record)) : std::nullopt;
}

std::vector<std::optional<Line>> parse_lines(std::span<const std::string_view> lines) {
  std::uint64_t outside = 0;
  return parse_lines(lines, {}, outside);
}

std::vector<std::optional<Line>> parse_lines(std::span<const std::string_view> lines, const RecordScope& scope,
                                             std::uint64_t& outside) {
  std::vector<std::optional<Fields>> fields;
  fields.reserve(lines.size());
  for (const std::string_view line : lines) {
    bool left_out = false;
    fields.push_back(fields_of(line, scope, left_out));
    outside += left_out ? 1 : 0;
  }
  std::vector<std::optional<Line>> parsed(lines.size());
  std::optional<std::size_t> waiting;
  for (std::size_t at = 0; at < fields.size(); ++at) {
    if (!fields[at]) continue;
    if (!waiting) {
      waiting = at;
      continue;
    }
    const auto [first, second] = base::fnv1a_pair(fields[*waiting]->record, fields[at]->record);
    parsed[*waiting] = line_of(*fields[*waiting], first);
    parsed[at] = line_of(*fields[at], second);
    waiting.reset();
  }
  if (waiting) parsed[*waiting] = line_of(*fields[*waiting], base::fnv1a(fields[*waiting]->record));
  return parsed;
}

std::vector<std::string_view> store_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    bytes.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> piece_lines(std::string_view bytes) {
  if (bytes.ends_with('\n')) bytes.remove_suffix(1);
  return store_lines(bytes);
}

std::vector<std::string_view> file_lines(std::string_view bytes) {
  if (bytes.empty() || bytes == "\n") return {};
  return piece_lines(bytes);
}

}  // namespace tarvex_project::cache_file
