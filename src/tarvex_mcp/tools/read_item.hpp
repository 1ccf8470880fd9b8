// Item selectors: `name`, `kind:name`, `name@LINE`, `always@LINE`, and the item of one file that they name. Also the
// one definition of which item lists are nested in an item, which every walk over the tools' trees follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "tarvex_mcp/project/analysis.hpp"
#include "vlog_parser/ast/item.hpp"

namespace tarvex_mcp::tools::read_item {

using Items = std::span<const vlog_parser::ast::Item>;

struct Selection {
  std::string kind;  // the kind word, or the block keyword
  std::uint32_t start;
  std::uint32_t end;
};

// The name and the line after its last `@`, when that is all digits.
base::Result<std::pair<std::string_view, std::optional<std::uint32_t>>> split_line(std::string_view selector);
// The kind word before the first `:`, when it is one, and the rest.
std::pair<std::optional<std::string_view>, std::string_view> split_kind(std::string_view name);

base::Result<Selection> select(const project::analysis::Analysis& analysis, std::string_view selector);

// The file's symbols of that name, of that kind word and with the name on that line, when given.
std::vector<vlog_semantic::SymbolId> matching(const project::analysis::Analysis& analysis, std::string_view name,
                                              std::optional<std::string_view> kind, std::optional<std::uint32_t> line);

// The item lists nested directly in an item, in source order.
std::vector<Items> child_items(const vlog_parser::ast::Item& item);

// The deepest item whose range covers the span.
const vlog_parser::ast::Item* innermost_item(Items items, std::uint32_t start, std::uint32_t end);

}  // namespace tarvex_mcp::tools::read_item
