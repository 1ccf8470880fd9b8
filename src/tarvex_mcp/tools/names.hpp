// Declarations looked up by name in the project's index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_mcp::tools::names {

// The word under which the tools show a kind: "module", "enum_value", "argument", ...
std::string_view kind_word(vlog_semantic::SymbolKind kind);

// At most 10 module and interface names that hold `name` in any case, in name order.
std::vector<std::string> similar_units(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name);

}  // namespace tarvex_mcp::tools::names
