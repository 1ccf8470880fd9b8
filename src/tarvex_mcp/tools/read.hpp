// The tool `read`: the exact source of one item, after its file and lines.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools::read {

Answer read(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::read
