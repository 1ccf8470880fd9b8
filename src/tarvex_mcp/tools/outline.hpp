// The tool `outline`: what one file declares, as a tree with line ranges and its parse errors first.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools::outline {

Answer outline(project::Project& project, const json::Json& arguments);

// The declaration lines of `nodes` and their children, the nodes at nesting level `depth`.
void tree(const project::analysis::Analysis& analysis, std::span<const vlog_semantic::DocumentSymbol> nodes,
          std::size_t depth, std::vector<std::string>& lines);

}  // namespace tarvex_mcp::tools::outline
