// Formats the whole items that given lines touch. Every other byte comes back as it was.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vlog_formatter/format.hpp"

namespace vlog_formatter {

// 1-based, both ends included.
struct LineRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  friend auto operator<=>(const LineRange&, const LineRange&) = default;
};

// The ranges may come in any order. Under `config.automatic` it takes the preset that is closest to the text.
Formatted format_range(std::string_view text, const Config& config, std::span<const LineRange> lines);

// Ignores `config.automatic`.
Formatted format_range_with_parsed(const ParsedSource& parsed, const Config& config, std::span<const LineRange> lines);

namespace range {

// One number of the `--lines` value `whole`, or the message that says why it is none.
base::Result<std::uint32_t> number(std::string_view piece, std::string_view whole);

// Sorts the ranges and joins those that overlap or touch.
std::vector<LineRange> merged(std::span<const LineRange> lines);

}  // namespace range
}  // namespace vlog_formatter
