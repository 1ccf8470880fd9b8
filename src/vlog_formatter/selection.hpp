// Formats what is selected in an editor.
#pragma once

#include <span>
#include <string_view>

#include "vlog_formatter/range.hpp"

namespace vlog_formatter {

// Unlike `format_range` it reaches single statements and works beside syntax errors; like it, it lays them out at the
// depth at which the whole file's formatting puts them. A selection that covers only part of a design unit is handed
// to `format_range`.
Formatted format_selection(std::string_view text, const Config& config, std::span<const LineRange> lines);

}  // namespace vlog_formatter
