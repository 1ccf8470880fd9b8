// The design units of a tree and what they instantiate. Results point into the tree and are in source order.
#pragma once

#include <optional>
#include <vector>

#include "vlog_parser/ast.hpp"

namespace vlog_semantic::instantiations {

// A module, interface or program.
struct UnitDecl {
  const vlog_parser::ast::ModuleDecl* decl = nullptr;
  vlog_parser::TextRange range;  // of its item
};

struct Site {
  const vlog_parser::ast::Instantiation* instantiation = nullptr;
  std::optional<UnitDecl> unit;  // the innermost one around it
};

// Every instantiation and `bind`; gates are none. `unit` is the one that holds `items`.
std::vector<Site> walk(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                       std::optional<UnitDecl> unit = std::nullopt);

// Every design unit, a nested one after the one that holds it.
std::vector<UnitDecl> collect(vlog_parser::ast::List<vlog_parser::ast::Item> items);

}  // namespace vlog_semantic::instantiations
