// What binding and resolving must read alike in the tree.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "vlog_parser/ast.hpp"

namespace vlog_semantic {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;
using vlog_parser::Sym;

// Whether the text of a name is that of an identifier token: no macro use, system name, reserved word or number.
bool is_identifier(std::string_view text);

// Whether the tree has all of a comma list: no element was kept as text, and no directive or macro line is among them.
template <class T>
bool is_readable(ast::List<ast::ListElem<T>> elements, ast::List<ast::ListDirective> directives) {
  return directives.empty() && std::ranges::none_of(elements, &ast::ListElem<T>::raw);
}

// The expression, when it is one identifier.
std::optional<ast::Name> plain_name(const ast::Expr& expr);

// Whether a `.` rather than a `::` stands before this segment of a name.
bool follows_dot(const ast::JoinedName& name, std::size_t segment);

// Whether a type is written, and is one that may have members.
inline bool has_members(const ast::DataType* type) { return type && (type->is_user_defined() || type->struct_type()); }

// `typedef n;` and `typedef class n;`, which declare nothing.
inline bool is_forward(const ast::Typedef& node) { return node.ty.is_implicit(); }

// `virtual bus_if vif;`, where the parser took the `virtual` for a qualifier.
bool has_virtual_qualifier(const ast::DataDecl& node);

// The `B` of `#(type A = int, B = bit)`.
inline bool continues_previous(const ast::ParamPort& node) {
  return node.keyword == Kw::None && !node.is_type && node.data_type.is_implicit();
}

// The `b` of `(input logic a, b)`, which writes no direction, net kind or type and so takes them from the element
// before it.
inline bool continues_previous(const ast::AnsiPort& node) {
  return node.direction == Kw::None && node.net_type == Kw::None && node.data_type.is_implicit();
}

// The loop declares its variables from this element of its header on; the size when it declares none.
std::size_t first_declaring_init(const ast::For& loop);

// What stands before a `with`: `object.name(arguments)`, or the same without the parentheses.
struct MethodCall {
  const ast::Member* method = nullptr;
  ast::List<ast::ExprItem> arguments;

  bool is_randomize() const { return method->name.text == "randomize"; }
  // The `x` of `q.find(x) with (x > 0)`.
  std::optional<ast::Name> iterator() const;
};

std::optional<MethodCall> method_call(const ast::Expr& expr);

}  // namespace vlog_semantic
