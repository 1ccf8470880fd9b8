#include "vlog_semantic/syntax.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace vlog_semantic {

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  return (base::is_letter(text[0]) || text[0] == '_' || text[0] == '\\') && !vlog_parser::is_keyword(text);
}

std::optional<ast::Name> plain_name(const ast::Expr& expr) {
  const auto ident = expr.get_if<ast::Ident>();
  if (!ident || !is_identifier(ident->name)) return std::nullopt;
  return ast::Name{.text = ident->name, .range = expr.range};
}

bool follows_dot(const ast::JoinedName& name, std::size_t segment) {
  bool dot = false;
  std::size_t offset = 0;
  for (const ast::Name& before : name.segments.first(segment)) {
    offset = name.text.find_first_of(".:", offset + before.text.size());
    dot = name.text[offset] == '.';
    offset += dot ? 1 : 2;
  }
  return dot;
}

bool has_virtual_qualifier(const ast::DataDecl& node) {
  const ast::List<ast::Qualifier> qualifiers = node.qualifiers();
  return std::ranges::find(qualifiers, Kw::Virtual, &ast::Qualifier::word) != qualifiers.end();
}

std::size_t first_declaring_init(const ast::For& loop) {
  return std::ranges::find_if(loop.inits, &ast::ForInit::decl_type) - loop.inits.begin();
}

std::optional<ast::Name> MethodCall::iterator() const {
  if (arguments.size() != 1 || is_randomize()) return std::nullopt;
  return plain_name(*arguments[0].expr);
}

std::optional<MethodCall> method_call(const ast::Expr& expr) {
  const auto* call = expr.get_if<ast::Call>();
  const auto* method = (call ? *call->callee : expr).get_if<ast::Member>();
  if (!method) return std::nullopt;
  return MethodCall{.method = method, .arguments = call ? call->args : ast::List<ast::ExprItem>()};
}

}  // namespace vlog_semantic
