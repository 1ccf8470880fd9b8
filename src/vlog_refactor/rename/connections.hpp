// Connections that bind a renamed port or signal without spelling it: `.p` and `.*`. Each is written out so that
// it keeps binding the same net, or the rename is refused with the reason it cannot tell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/rename/target.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::rename::connections {

struct Implicit {
  std::vector<PositionEdits> edits;  // in the order the files were first touched, each file's sorted
  std::vector<std::string> notes;
};

base::Result<Implicit> implicit_connections(scope::Scope& scope, const Target& target, std::string_view new_name,
                                            const std::vector<PositionEdits>& occurrence_edits);

base::Result<std::vector<PositionEdits>> combine(std::vector<PositionEdits> edits, std::vector<PositionEdits> implicit);

// The scope file that declares the only indexed module or interface of that name.
std::optional<std::size_t> unique_module(const scope::Scope& scope, std::string_view name);

// "`u_top` at top.sv:12"
std::string describe(const scope::Scope& scope, std::size_t file, std::string_view text,
                     const vlog_parser::ast::Instance& instance);

}  // namespace vlog_refactor::rename::connections
