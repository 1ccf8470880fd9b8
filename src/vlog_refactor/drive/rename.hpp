// A rename as a program asks for one: the sources it chose, the place of the name, what it already knows of the
// files, and the checks beyond the sources that only a caller holding the whole project's index can make. Both
// servers rename through here and render the warnings in their own words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_refactor/trace.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::drive {

// The project's index and the name the sources were chosen for: a file the index knows to spell that name inside a
// macro invocation, but which is not among the sources, was not read and may need an edit by hand.
struct UnreadMacros {
  const vlog_semantic::workspace::WorkspaceIndex* index = nullptr;
  std::string name;
};

struct RenameRequest {
  std::span<const scope::Source> sources;  // ascending by path
  base::Path path;                         // of the file that holds the name
  std::uint32_t offset = 0;                // of the name in that file's text among the sources
  std::string_view new_name;
  scope::KnownFacts* known = nullptr;
  std::optional<UnreadMacros> unread_macros;
  scope::Naming naming;  // how sentences name the sources; none for the names `scope::BaseNames` gives
};

// The verified edits and every warning, those of the checks after the rename's own; or the one refusal sentence.
// The trace also counts the parses the rename made.
base::Result<RefactorEdit> rename(const RenameRequest& request, trace::RenameTrace& trace);

// A warning for each file the index knows to spell the name in a macro invocation that is not among `read`, naming
// it as `naming` does, or by its file name without one.
std::vector<Warning> unread_macro_warnings(const UnreadMacros& check, std::span<const scope::Source> read,
                                           const scope::Naming& naming);

}  // namespace vlog_refactor::drive
