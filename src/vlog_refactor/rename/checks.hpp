// The checks that pin a rename to one declaration, and that the new name is a name at all. The editor's
// prepare step calls the small ones on an open document, before the project is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_refactor/rename/target.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::rename {

// How the program names a file in its sentences.
using FileName = base::FunctionRef<std::string(const base::Path&)>;

base::Result<void> check_new_name(std::string_view name);

// The name of the reference at the offset, else of the declaration whose name holds it.
std::optional<std::string> rename_name_at(const vlog_semantic::Semantics& semantics, std::uint32_t offset);

// The design unit that owns the symbol: a module, interface, package, typedef or class at file level.
std::optional<std::pair<std::string, vlog_semantic::SymbolKind>> enclosing_unit(
    const vlog_semantic::Semantics& semantics, vlog_semantic::SymbolId symbol);

// Refuses a declaration that the editor should not offer to rename; its sentences name files by `file_name`.
base::Result<void> renameable_here(const vlog_semantic::Semantics& semantics,
                                   const vlog_semantic::workspace::WorkspaceIndex& index,
                                   vlog_semantic::SymbolId symbol, FileName file_name);

// Refuses renaming a design unit onto the name another unit of its kind already has: the project would then
// declare the name twice, and every instance or import of it would mean one of the two. Names the files that
// declare it.
base::Result<void> name_is_free(scope::Scope& scope, const Target& target, std::string_view new_name);

std::string from_base(std::string_view name, std::string_view base);

// The sentence for a name that the definitions, of several indexed files, declare.
std::string declared_twice(std::string_view name, const vlog_semantic::workspace::WorkspaceIndex& index,
                           vlog_semantic::workspace::Defs defs, FileName file_name);

}  // namespace vlog_refactor::rename
