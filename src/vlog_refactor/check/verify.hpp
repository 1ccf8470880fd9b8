// The last gates before edits are handed out: a rename's, and that of every refactoring that moves text. Each
// works out what the edited files would say and refuses the whole result with one sentence on any doubt.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/trace.hpp"

namespace vlog_refactor::check {

// Every edit respells the old name as the new one, or is one of the connection rewrites a rename may make, and
// every file that could be affected means after the edits what it meant before.
base::Result<void> verify(scope::Scope& scope, std::span<const PositionEdits> edits, std::string_view old_name,
                          std::string_view new_name, trace::VerifyGroup& trace);

// One file taking part in a move.
struct Moving {
  std::size_t file = 0;
  TextRange range;         // what the file gives to the move; empty for a file that only receives
  bool copy_only = false;  // the move only copies out of it, so it must not be edited
};

// A name the edits mean to give the meaning it lacked: the formal of `.y(y)` at an instance of a module that gains
// the port `y`. Its range is one in the file's text before the edits.
struct Gaining {
  std::size_t file = 0;
  TextRange range;
};

base::Result<void> verify_move(scope::Scope& scope, std::span<const PositionEdits> edits,
                               std::span<const std::string_view> watched, std::string_view operation,
                               std::span<const Moving> moving, std::span<const Gaining> gaining = {});

}  // namespace vlog_refactor::check
