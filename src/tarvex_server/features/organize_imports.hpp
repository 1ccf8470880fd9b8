// Organizing the imports at a caret: the files that deciding what is used must see, the action with its counts,
// and the command's steps with their refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::features::imports {

inline constexpr std::string_view Kind = "source.organizeImports";

struct At {
  base::Path path;         // the document's, as the index spells it
  ports::Sources sources;  // the document first, then the files of the packages it imports, transitively
};

// None unless the document is open, saved, and imports something in the scope at the offset.
std::optional<At> at(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset);

struct Organized {
  std::string title;  // "tarvex: organize imports (removes 1, sorts 2)"
  WorkspaceEdit edit;
  std::vector<vlog_refactor::Warning> warnings;
};

// The refusal sentence of the first step that fails.
base::Result<Organized> organize(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset);

}  // namespace tarvex_server::features::imports
