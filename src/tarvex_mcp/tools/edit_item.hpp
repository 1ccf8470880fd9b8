// The tool `edit_item`: one item of one file replaced by a new text of the same kind that declares the same names,
// a new text inserted before or after an item or at the end of a unit, or an item that nothing uses deleted.
#pragma once

#include "json/json.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::item {

Answer edit_item(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::item
