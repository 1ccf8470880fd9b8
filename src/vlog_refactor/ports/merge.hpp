// Which body declarations each port of a non-ANSI header takes over, and the one ANSI port text composed of them:
// the direction declaration, and at most one net or variable declaration that completes it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_refactor::ports::merge {

namespace ast = vlog_parser::ast;

struct Absorbed {
  std::string name;
  std::vector<const ast::Item*> declarations;  // the direction's first, then the completing one
  std::string text;                            // written before the name; ends with a blank
  std::string suffix;                          // empty, or a blank and the unpacked dimensions
};

base::Result<std::vector<Absorbed>> absorb(std::string_view text, std::string_view module,
                                           std::span<const std::string> ports, ast::List<ast::Item> items);
base::Result<std::string> dims(std::string_view text, std::string_view module, std::string_view port,
                               std::string_view what, ast::List<ast::Dim> direction, ast::List<ast::Dim> completing);

}  // namespace vlog_refactor::ports::merge
