// The tool `port`: adds a port to a module, after a named one when asked, or removes one, with its connection in
// every instantiation of the project; all files or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/project/analysis.hpp"
#include "tarvex_mcp/tools/answer.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::port {

Answer port(project::Project& project, const json::Json& arguments);

// How many instances of the module the index knows, and in how many files.
struct Census {
  std::size_t instances = 0;
  std::size_t files = 0;
};
Census instantiations(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view module);
// "3 instantiations in 2 files"
std::string census(const Census& counts);

// The offset of the port's name in the module's header, or the sentence that lists the ports it has.
base::Result<std::uint32_t> port_offset(const project::analysis::Analysis& analysis, std::string_view module,
                                        std::string_view port);

}  // namespace tarvex_mcp::tools::port
