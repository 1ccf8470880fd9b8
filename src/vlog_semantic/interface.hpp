// What those who instantiate a module, interface or program may take from its tree. The command line's interface
// oracle and the workspace index both ask this, so that they agree on which units have a known interface.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/ast.hpp"

namespace vlog_semantic {

struct ModuleInterface {
  std::vector<std::string> ports;
  std::vector<std::string> parameters;  // those that can be overridden

  friend bool operator==(const ModuleInterface&, const ModuleInterface&) = default;
};

// False when a directive, a macro or text that was not parsed may declare more ports or parameters.
bool has_known_interface(const vlog_parser::ast::ModuleDecl& unit);
// In source order; none unless the unit has a known interface.
std::optional<ModuleInterface> interface_of(const vlog_parser::ast::ModuleDecl& unit);

// An `include`, a macro call or text that was not parsed, less a `specify` block kept as text, which declares nothing.
bool may_hide_declarations(const vlog_parser::ast::Item& item);

}  // namespace vlog_semantic
