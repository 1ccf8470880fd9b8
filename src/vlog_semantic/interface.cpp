#include "vlog_semantic/interface.hpp"

#include <algorithm>

#include "vlog_parser/defines.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_semantic {
namespace {

// A macro use is an identifier token, so it can stand wherever a name can. Nobody knows what it will spell.
bool is_macro_name(std::string_view name) { return name.starts_with('`'); }

bool has_whole_header(const ast::ModuleDecl& unit) {
  return is_readable(unit.ports.ansi, unit.ports.directives) &&
         is_readable(unit.ports.non_ansi, unit.ports.directives) &&
         (!unit.params || is_readable(unit.params->params, unit.params->directives));
}

template <class Visit>
void for_each_port(const ast::PortList& ports, const Visit& visit) {
  for (const ast::AnsiPort& port : parsed(ports.ansi)) visit(port.name.text);
  for (const ast::NonAnsiPort& port : parsed(ports.non_ansi)) visit(port.name.text);
}

// The parameters that an instantiation can override.
template <class Visit>
void for_each_parameter(const ast::ModuleDecl& unit, const Visit& visit) {
  if (unit.params) {
    // In `#(parameter A = 1, localparam B = 2, C = 3)` the `C` is a local parameter too.
    Kw keyword = Kw::Parameter;
    for (const ast::ParamPort& port : parsed(unit.params->params)) {
      if (port.keyword != Kw::None) keyword = port.keyword;
      if (keyword == Kw::Parameter) visit(port.name.text);
    }
  }
  for (const ast::Item& item : unit.items) {
    const auto* decl = item.get_if<ast::ParamDecl>();
    if (!decl || decl->keyword != Kw::Parameter) continue;
    for (const ast::Declarator& declarator : decl->declarators) visit(declarator.name.text);
  }
}

}  // namespace

bool has_known_interface(const ast::ModuleDecl& unit) {
  if (!has_whole_header(unit)) return false;
  // Behind a parameter port list, a `parameter` of the body cannot be overridden.
  if (!unit.params && std::ranges::any_of(unit.items, may_hide_declarations)) return false;
  bool named_by_macro = false;
  const auto look = [&](std::string_view name) { named_by_macro |= is_macro_name(name); };
  for_each_port(unit.ports, look);
  for_each_parameter(unit, look);
  return !named_by_macro;
}

std::optional<ModuleInterface> interface_of(const ast::ModuleDecl& unit) {
  if (!has_known_interface(unit)) return std::nullopt;
  ModuleInterface interface;
  for_each_port(unit.ports, [&](std::string_view name) { interface.ports.emplace_back(name); });
  for_each_parameter(unit, [&](std::string_view name) { interface.parameters.emplace_back(name); });
  return interface;
}

bool may_hide_declarations(const ast::Item& item) {
  if (const auto* verbatim = item.get_if<ast::Verbatim>()) return !verbatim->text.text.starts_with("specify");
  if (const auto* directive = item.get_if<ast::Directive>()) {
    return vlog_parser::directive_word(directive->text.text) == "include";
  }
  return item.is<ast::MacroCall, ast::ErrorText>();
}

}  // namespace vlog_semantic
