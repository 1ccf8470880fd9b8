// The ranges that expand-selection steps through, and the name and end label that an editor renames together.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/state/document.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::features {

namespace linked {

inline constexpr std::string_view WordPattern = "^[A-Za-z_][A-Za-z0-9_$]*$";

using Pair = std::pair<vlog_parser::TextRange, vlog_parser::TextRange>;  // the name, then its end label

// Every construct of the tree that repeats its name after its end keyword, in source order.
std::vector<Pair> items_pairs(const vlog_parser::ast::List<vlog_parser::ast::Item>& items);

struct Ranges {
  vlog_parser::Utf16Position name_start, name_end, label_start, label_end;
};
// The pair at the offset when both still spell one plain name.
std::optional<Ranges> at(const state::Document& document, std::uint32_t offset);

}  // namespace linked

namespace selection {

// The items and statements holding the offset, both ends included, outermost first.
std::vector<vlog_parser::TextRange> items(const vlog_parser::ast::List<vlog_parser::ast::Item>& items,
                                          std::uint32_t offset);
// The ranges that enclose each other, innermost first; equal and overlapping ones dropped.
std::vector<vlog_parser::TextRange> nested(std::vector<vlog_parser::TextRange> ranges);

struct Range {
  vlog_parser::Utf16Position start, end;
};
// The chain at the offset, innermost first; never empty. A request for several positions analyses the keyword
// pairs once and passes them to each.
std::vector<Range> chain(const state::Document& document, std::uint32_t offset, const pairs::ScopeAnalysis& keywords);
std::vector<Range> chain(const state::Document& document, std::uint32_t offset);

}  // namespace selection
}  // namespace tarvex_server::features
