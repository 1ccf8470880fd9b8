// The tool `hierarchy`: the project's top modules, or the instance tree below (or above) one module.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools::hierarchy {

Answer hierarchy(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::hierarchy
