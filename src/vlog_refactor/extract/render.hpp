// The two texts an extraction writes, the new module and the instantiation that replaces the moved items, and the
// readings of the enclosing module's declarations that its header is made from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_refactor::extract::render {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

struct Port {
  std::string name;
  std::string head;  // written before the name: `input logic [7:0] `
  std::vector<std::string> words;
  TextRange declared;  // orders the ports as the enclosing module declares them
};

struct Param {
  std::string name;
  std::string head;  // `parameter int `
  std::string default_value;
  std::vector<std::string> words;
  TextRange declared;
};

// Where the enclosing module declares a name.
struct HeaderPort {
  const ast::AnsiPort* port = nullptr;
  const ast::AnsiPort* typed = nullptr;  // the element whose type it has: itself, or the one it inherits from
};
struct BodyPort {
  const ast::Item* item = nullptr;
  const ast::PortDecl* decl = nullptr;
  const ast::Declarator* declarator = nullptr;
  const ast::Item* data_item = nullptr;  // optional: the net or variable declaration that completes it
  const ast::DataDecl* data = nullptr;
  const ast::Declarator* data_declarator = nullptr;
};
struct BodyDecl {
  const ast::Item* item = nullptr;
  const ast::DataDecl* data = nullptr;
  const ast::Declarator* declarator = nullptr;
};
struct BodyParam {
  const ast::Item* item = nullptr;
  const ast::ParamDecl* decl = nullptr;
  const ast::Declarator* declarator = nullptr;
};
struct HeaderParam {
  const ast::ParamPort* param = nullptr;
  const ast::ParamPort* typed = nullptr;  // itself, or the element it inherits its kind and type from
};
using Site = std::variant<HeaderPort, BodyPort, BodyDecl, BodyParam, HeaderParam>;

std::optional<Site> site_of(const ast::ModuleDecl& module, std::string_view name);

// The text of a plain data type: its keyword or name, its signing and its packed dimensions as written.
base::Result<std::string> type_text(std::string_view module, std::string_view name, std::string_view text,
                                    const ast::DataType& type);
// The plain type test of `type_text` alone.
bool is_plain(const ast::DataType& type);

// The identifier words of a text, leaving out numbers and what follows a `'`.
std::vector<std::string> words(std::string_view text);

std::string new_module(std::string_view name, const std::vector<std::string>& imports, const std::vector<Param>& params,
                       const std::vector<Port>& ports, std::string_view body, std::string_view eol);
base::Result<std::string> instantiation(std::string_view name, std::string_view module_text, std::string_view indent,
                                        std::string_view eol);

}  // namespace vlog_refactor::extract::render
