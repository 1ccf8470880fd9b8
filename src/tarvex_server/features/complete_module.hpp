// Which file declaring a module is meant, and the module's instantiation plan made cheaply from its header alone
// when the header says everything, so that completion does not parse a large file at every keystroke.
#pragma once

#include <optional>
#include <string_view>

#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::features::completion::module {

// The live declaring file of a module or interface that shares the most leading components with the current
// file's path, then has the fewest further ones, then is the least.
std::optional<base::Path> nearest_definition(const vlog_semantic::workspace::WorkspaceIndex& index,
                                             std::string_view name, const std::optional<base::Path>& current);

base::Result<vlog_refactor::instantiate::InstantiationPlan> plan_for(
    const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name, std::string_view text,
    std::optional<vlog_refactor::instantiate::Site> site = std::nullopt);

}  // namespace tarvex_server::features::completion::module
