// The spellings a refactoring left as they were, as the agent lists them under its answer.
#pragma once

#include <string>
#include <vector>

#include "vlog_refactor/drive/mentions.hpp"

namespace tarvex_mcp::tools::mentions {

// "unresolved:" and a line for each file's lines, or nothing when there is none.
std::vector<std::string> block(const vlog_refactor::drive::mentions::Mentions& mentions);

}  // namespace tarvex_mcp::tools::mentions
