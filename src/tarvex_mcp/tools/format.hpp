// The tool `format`: files formatted under the settings of the project file that governs each, optionally after
// the linter's safe fixes, and written together in one verified write.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::format {

Answer format(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::format
