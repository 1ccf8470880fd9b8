// Format-off fences: `// tarvex: off` ... `// tarvex: on`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vlog_parser {
struct TokenList;
namespace ast {
struct SourceFile;
}
}  // namespace vlog_parser

namespace vlog_formatter::fence {

// A stretch of the text that stays as it is written.
struct Region {
  std::uint32_t start = 0;       // of the marker, or of the first construct that is kept
  std::uint32_t line_start = 0;  // of the line that holds `start`; the indentation is kept too
  std::uint32_t end = 0;

  friend bool operator==(const Region&, const Region&) = default;
};

enum class Marker : std::uint8_t { Off, On };

// The marker that a comment is, if any.
std::optional<Marker> fence_of(std::string_view comment);

// What the formatter leaves alone, sorted and disjoint. Each region begins and ends between the members of one
// scope, so a marker in the middle of a statement or an item keeps all of it.
std::vector<Region> collect(const vlog_parser::TokenList& tokens, const vlog_parser::ast::SourceFile& file);

// What no fix or edit may touch, sorted and disjoint. The text need not parse, nor even lex.
std::vector<Region> protected_regions(std::string_view text);

// The region with `start <= offset < end`, or null.
const Region* region_at(std::span<const Region> regions, std::uint32_t offset);

// Sorts the regions and folds those that overlap into one.
std::vector<Region> normalize(std::vector<Region> regions);

}  // namespace vlog_formatter::fence
