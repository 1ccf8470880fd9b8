// The index cache file that both servers read: a header line, then one line per file with the hash of the content
// that was analysed, the fact record of that analysis and the record's checksum, all separated by tabs.
//
//   tarvex-index-cache<TAB>5<TAB>24<TAB>0.67.0
//   0123456789abcdef<TAB>path<TAB>...fact record...<TAB>fedcba9876543210
//
// Hashes are 64-bit FNV-1a, written as 16 lower-case hexadecimal digits. A record escapes its tabs and line ends,
// so the content hash ends at the line's first tab and the checksum starts after its last. A file whose header
// differs in any byte was written by another version and is read as empty.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_project/record_scope.hpp"

namespace tarvex_project::cache_file {

// Raised whenever the fact record or what the analysis puts into it changes.
inline constexpr int RecordFormat = 7;
inline constexpr int AnalysisFormat = 24;

// Without its line feed.
std::string header();

// "{content hash}\t{record}\t{checksum}", without a line feed.
std::string format_line(std::uint64_t content_hash, std::string_view record);
void append_line(std::string& target, std::uint64_t content_hash, std::string_view record);
// The same with the record's checksum known already.
void append_line(std::string& target, std::uint64_t content_hash, std::string_view record, std::uint64_t checksum);

struct Line {
  std::uint64_t content_hash;
  std::string_view record;  // a view into the line
  std::uint64_t checksum;   // of the record
  base::Path path;          // the record's
};

// None unless the line is UTF-8, both hashes are 16 hexadecimal digits of either case (or `+` and 15), the
// checksum matches the record and the record's path can be read.
std::optional<Line> parse_line(std::string_view line);
// `parse_line` of each line. The records' checksums are worked out two at a time: each FNV-1a hash is a chain of
// multiplications that waits on the one before, so two chains side by side take hardly longer than one.
std::vector<std::optional<Line>> parse_lines(std::span<const std::string_view> lines);
// The same for a reader of the records of `scope` alone: a line of a file outside it comes out as none too, and is
// counted in `outside`, with neither its text nor its checksum looked at, so that what a cache holds of other
// folders costs a start little beside finding its lines.
std::vector<std::optional<Line>> parse_lines(std::span<const std::string_view> lines, const RecordScope& scope,
                                             std::uint64_t& outside);

// The pieces between line feeds, each without one carriage return at its end; a text that ends in a line feed
// gives a last, empty piece.
std::vector<std::string_view> store_lines(std::string_view bytes);

// The lines of a piece of a file that ends where a line does, or where the file does: those of `store_lines` after
// one final line feed is dropped.
std::vector<std::string_view> piece_lines(std::string_view bytes);

// The lines of a whole file, as `piece_lines` reads it; none at all for an empty file or a lone line feed.
std::vector<std::string_view> file_lines(std::string_view bytes);

}  // namespace tarvex_project::cache_file
