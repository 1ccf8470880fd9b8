// The declaration of the module being inlined: whether its body can be copied into another module at all, and
// what the rewriting needs of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::inlining::source {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

struct Port {
  std::string name;
  std::string direction;  // the one in force for it
  bool variable = false;  // declared with a data type and no net type: its body may write it procedurally
};

// A declaration with a data type and no net type declares a variable, as one with `var` does.
bool declares_variable(vlog_parser::Kw net_type, const ast::DataType& type);

// Whether the module declares `name` as a port that is a net, which no procedural statement may write.
bool is_net_port(const ast::ModuleDecl& module, std::string_view name);

struct Param {
  std::string name;
  TextRange type_range;
  TextRange default_range;  // empty at 0 without a default
  bool is_localparam = false;
};

struct Source {
  std::vector<Port> ports;
  std::vector<Param> params;
  std::vector<std::string> imports;  // "pkg::item", "pkg::*"
  std::vector<TextEdit> implicit;    // `.name` connections inside the body: their ranges and names
  TextRange body_span;
  const ast::ModuleDecl* declaration = nullptr;

  static base::Result<Source> read(ast::List<ast::Item> items, std::string_view text,
                                   const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view module);
};

}  // namespace vlog_refactor::inlining::source
