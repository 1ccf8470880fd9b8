// Whether anything in the project still needs what an item declares, before the item is deleted: resolved
// references in every file, uses the file's own model knows, `.*` and `.name` connections that bind a name
// implicitly, names inside macro arguments and define bodies, and files that cannot be searched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_mcp/project/analysis.hpp"
#include "tarvex_mcp/tools/item_span.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_parser/ast/item.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::item::refs {

struct Deletion {
  std::span<const vlog_parser::ast::Item> siblings;  // the list that holds the item
  vlog_parser::TextRange item;
  span::Range region;  // what the deletion removes; it holds the item
};

// The warnings for the answer (none or one), or the refusal that lists the uses found.
base::Result<std::vector<std::string>> check(project::Project& project, const base::Path& path,
                                             const project::analysis::Analysis& analysis, const Deletion& deletion);

using Texts = std::span<const source::WholeSet::Text>;

// Some text spells the name as a whole word outside the region of the file at `path`.
bool mentioned(Texts texts, const base::Path& path, span::Range region, std::string_view name);
// "{file}:{line}:{column}", the offset clamped to the file's text.
std::string position(std::span<const base::Path> roots, Texts texts, const base::Path& path, std::uint32_t offset);

// The file offsets of the name among the arguments of one macro use, which starts at `offset`.
void call_arguments(std::string_view macro, std::uint32_t offset, std::string_view name,
                    std::vector<std::uint32_t>& out);

// A `.*` connection of an instantiation among the items, outside the region.
struct Star {
  const vlog_parser::ast::Instantiation* instantiation = nullptr;
  vlog_parser::TextRange range;
};
void collect_stars(std::span<const vlog_parser::ast::Item> items, span::Range region, std::vector<Star>& out);

}  // namespace tarvex_mcp::tools::item::refs
