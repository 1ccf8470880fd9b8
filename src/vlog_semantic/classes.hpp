// The classes of a tree.
#pragma once

#include <vector>

#include "vlog_parser/ast.hpp"

namespace vlog_semantic::classes {

struct ClassSite {
  const vlog_parser::ast::ClassDecl* decl = nullptr;
  vlog_parser::TextRange range;  // of its item
};

// In source order, a nested class after the one that holds it.
std::vector<ClassSite> collect(vlog_parser::ast::List<vlog_parser::ast::Item> items);

}  // namespace vlog_semantic::classes
