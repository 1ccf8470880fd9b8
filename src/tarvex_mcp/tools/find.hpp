// The tool `find`: every declaration of a name, macros too.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools::find {

Answer find(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::find
