// The tool `outline`: what one file declares, as a tree with line ranges and its parse errors first.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/json.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools::outline {

Answer outline(project::Project& project, const json::Json& arguments);

// How the one asking narrows a unit's name that several units share: by the tool's `file` argument, or by reading
// a file's outline resource.
enum class Narrowing : std::uint8_t { FileArgument, FileResource };

// The outline of the unit of that name, as the tool answers it.
Answer unit(project::Project& project, std::string_view name, Narrowing narrowing);

// The declaration lines of `nodes` and their children, the nodes at nesting level `depth`.
void tree(const project::analysis::Analysis& analysis, std::span<const vlog_semantic::DocumentSymbol> nodes,
          std::size_t depth, std::vector<std::string>& lines);

}  // namespace tarvex_mcp::tools::outline
