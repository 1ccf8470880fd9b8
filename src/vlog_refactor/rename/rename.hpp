// Rename: one declared name changed everywhere the project spells it, verified before the edits are returned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_refactor/trace.hpp"

namespace vlog_refactor::rename {

// The edits of every changed file in path order, with the warnings for what the rename could not see and the notes
// of the connections it wrote out; or one refusal sentence, and nothing changes. The sentences name files by
// `naming`.
base::Result<RefactorEdit> renaming(std::span<const scope::Source> sources, const base::Path& path,
                                    std::uint32_t offset, std::string_view new_name, scope::KnownFacts* known,
                                    trace::RenameTrace& trace, scope::Naming naming = {});

}  // namespace vlog_refactor::rename
