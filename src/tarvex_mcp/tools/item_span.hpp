// Which bytes of a file belong to one item: the lines it owns with its own comments, the stretch a new text takes
// over, the blank line that goes with a deleted item and where a line starts. Pure functions of the text and the
// item's node; offsets that fall outside the text or inside a character give the defaults stated.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "vlog_parser/ast/item.hpp"

namespace tarvex_mcp::tools::item::span {

using Range = std::pair<std::uint32_t, std::uint32_t>;

// The start of the line holding `pos`; 0 for an offset that is not in the text.
std::uint32_t line_start(std::string_view text, std::uint32_t pos);
// Only spaces and tabs precede `pos` on its line.
bool alone_before(std::string_view text, std::uint32_t pos);
// The line before the one holding `pos` is empty or white space.
bool blank_line_before(std::string_view text, std::uint32_t pos);
// Where the item's own leading comments begin: those directly above it or before it on its first line, each on a
// line with no code before it. The item's start when it has none.
std::uint32_t own_comments_start(std::string_view text, const vlog_parser::ast::Item& item);
// The whole lines that hold the item with its own comments and nothing else; refused with a sentence that names
// no item and does not end, when another piece of code shares one of them.
base::Result<Range> own_lines(std::string_view text, const vlog_parser::ast::Item& item);
// `pos`, or the end of the blank line after it when deleting start..pos would leave two blank lines together.
std::uint32_t past_doubled_blank(std::string_view text, std::uint32_t start, std::uint32_t pos);
// The stretch a replacement by `replacement` takes over: the item's range, widened to its own leading comments when
// the new text begins with a comment and to its trailing comment when the new text ends with one.
Range replace_region(std::string_view text, const vlog_parser::ast::Item& item, std::string_view replacement);

// The reason `own_lines` gives.
inline constexpr std::string_view SharesALine =
    "shares a line with other code; edit_item inserts and deletes work on items on lines of their own (run `format` "
    "first)";

}  // namespace tarvex_mcp::tools::item::span
