// The check of a placed port against the engine's result: both edits applied to the same texts must change the
// same files into the same tokens and comments, parse as well, list the same ports but for where the new one
// stands, leave every neighbour what it inherits and connect every instance alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tarvex_mcp/tools/port_place.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::tools::place::verify {

base::Result<void> verify(Texts texts, const vlog_refactor::RefactorEdit& engine,
                          const vlog_refactor::RefactorEdit& placed, const Placement& placement);

// The tokens and comments of a text in an order that does not depend on where they stand, each comment with the
// identifiers it is attached to; none when the text does not lex.
std::optional<std::vector<std::string>> lexed(std::string_view text);

}  // namespace tarvex_mcp::tools::place::verify
