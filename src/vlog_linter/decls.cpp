#include "vlog_linter/decls.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "vlog_linter/oracle.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter {
namespace {

using TypeCallback = base::FunctionRef<void(const DeclaredType&)>;

void walk_member_types(const ast::DataType& type, TypeCallback callback) {
  if (!type.struct_type()) return;
  for (const ast::StructMember& member : type.struct_type()->members) {
    for (const ast::Declarator& declarator : member.declarators) {
      callback({member.ty, declarator.name, declarator.dims(), true});
    }
    walk_member_types(member.ty, callback);
  }
}

// `Node` is an item or a statement.
template <class Node>
void walk_types_of(const Node& node, TypeCallback callback) {
  const auto walk = [&](const auto& decl) {
    for (const ast::Declarator& declarator : decl.declarators) callback({decl.ty, declarator.name, declarator.dims()});
    walk_member_types(decl.ty, callback);
  };
  if (const auto* data = node.template get_if<ast::DataDecl>()) walk(*data);
  if (const auto* port = node.template get_if<ast::PortDecl>()) walk(*port);
  if (const auto* type = node.template get_if<ast::Typedef>()) walk_member_types(type->ty, callback);
}

const ast::ParamPortList* param_ports_of(const ast::Item& item) {
  if (const auto* unit = item.get_if<ast::ModuleDecl>()) return unit->params;
  if (const auto* class_decl = item.get_if<ast::ClassDecl>()) return class_decl->params;
  return nullptr;
}

// The parser reads a queue's `[$]` and `[$:n]` as ranges.
bool has_bounds(const ast::Dim& dim) {
  if (!dim.left) return false;
  const auto ident = dim.left->get_if<ast::Ident>();
  return !ident || ident->name != "$";
}

struct DimWalk {
  base::FunctionRef<void(Packing, const ast::Dim&)> callback;

  void dims(Packing packing, ast::List<ast::Dim> list) const {
    for (const ast::Dim& dim : list) {
      if (has_bounds(dim)) callback(packing, dim);
    }
  }

  void type(const ast::DataType& written) const {
    dims(Packing::Packed, written.packed_dims);
    if (written.enum_type() && written.enum_type()->base) type(*written.enum_type()->base);
    if (!written.struct_type()) return;
    for (const ast::StructMember& member : written.struct_type()->members) declarators(member);
  }

  template <class Decl>
  void declarators(const Decl& decl) const {
    type(decl.ty);
    for (const ast::Declarator& declarator : decl.declarators) dims(Packing::Unpacked, declarator.dims());
  }

  template <class Port>
  void ports(ast::List<ast::ListElem<Port>> list) const {
    for (const Port& port : parsed(list)) {
      type(port.data_type);
      dims(Packing::Unpacked, port.dims);
    }
  }

  // The kinds that are items and statements alike.
  template <class Node>
  void declaration(const Node& node) const {
    if (const auto* data = node.template get_if<ast::DataDecl>()) declarators(*data);
    if (const auto* port = node.template get_if<ast::PortDecl>()) declarators(*port);
    if (const auto* param = node.template get_if<ast::ParamDecl>()) declarators(*param);
    if (const auto* alias = node.template get_if<ast::Typedef>()) {
      type(alias->ty);
      dims(Packing::Unpacked, alias->dims);
    }
  }

  void item(const ast::Item& node) const {
    declaration(node);
    if (const ast::ParamPortList* list = param_ports_of(node)) ports(list->params);
    if (const auto* unit = node.get_if<ast::ModuleDecl>()) ports(unit->ports.ansi);
    if (const ast::Subroutine* subroutine = node.subroutine()) {
      if (subroutine->header.return_type) type(*subroutine->header.return_type);
      ports(subroutine->header.ports.args);
    }
  }

  void stmt(const ast::Stmt& node) const {
    declaration(node);
    if (const auto* loop = node.get_if<ast::For>()) {
      for (const ast::ForInit& init : loop->inits) {
        if (init.decl_type) type(*init.decl_type);
      }
    }
  }
};

// `Node` is an item or a statement.
template <class Node>
bool is_opaque_node(const Node& node) {
  const auto* directive = node.template get_if<ast::Directive>();
  return node.template is<ast::MacroCall, ast::Verbatim, ast::ErrorText>() ||
         (directive && preproc::is_include(*directive));
}

void walk_ansi_ports(const ast::ModuleDecl& unit, base::FunctionRef<void(const SignalDecl&)> callback) {
  Kw direction = Kw::None;
  bool may_be_interface = false;  // in `(input a, bus_if.mp b, c)` only the first port is an input
  for (const ast::AnsiPort& port : parsed(unit.ports.ansi)) {
    if (port.direction != Kw::None) {
      direction = port.direction;
      may_be_interface = false;
    } else if (!port.data_type.is_implicit()) {
      may_be_interface = port.data_type.is_user_defined() || port.data_type.keyword == Kw::Interface;
    }
    callback({port.name, true, may_be_interface ? Kw::None : direction});
  }
}

}  // namespace

void walk_declared_types(const LintContext& context, TypeCallback callback) {
  for (const ast::Item& item : context.items()) {
    walk_types_of(item, callback);
    if (const auto* unit = item.get_if<ast::ModuleDecl>()) {
      for (const ast::AnsiPort& port : parsed(unit->ports.ansi)) {
        callback({.type = port.data_type, .name = port.name, .unpacked_dims = port.dims, .ansi_port = &port});
        walk_member_types(port.data_type, callback);
      }
    }
  }
  for (const ast::Stmt& stmt : context.stmts()) walk_types_of(stmt, callback);
}

void walk_dims(const LintContext& context, base::FunctionRef<void(Packing, const ast::Dim&)> callback) {
  const DimWalk walk{callback};
  for (const ast::Item& item : context.items()) walk.item(item);
  for (const ast::Stmt& stmt : context.stmts()) walk.stmt(stmt);
}

void walk_parameters(const ast::ParamPortList& list, base::FunctionRef<void(const Parameter&)> callback) {
  Kw keyword = Kw::Parameter;
  bool is_type = false;
  for (const ast::ParamPort& port : parsed(list.params)) {
    if (port.keyword != Kw::None) keyword = port.keyword;
    // The `B` of `#(type A = int, B = int)` is a type as well.
    const bool continues = port.keyword == Kw::None && port.data_type.is_implicit();
    is_type = port.is_type || (continues && is_type);
    callback({port.name, port.data_type, keyword, is_type, &port});
  }
}

void walk_parameters(const LintContext& context, base::FunctionRef<void(const Parameter&)> callback) {
  const auto walk = [&](const ast::ParamDecl& decl) {
    for (const ast::Declarator& declarator : decl.declarators) {
      callback({declarator.name, decl.ty, decl.keyword, decl.is_type});
    }
  };
  for (const ast::Item& item : context.items()) {
    if (const ast::ParamPortList* list = param_ports_of(item)) walk_parameters(*list, callback);
    if (const auto* decl = item.get_if<ast::ParamDecl>()) walk(*decl);
  }
  for (const ast::Stmt& stmt : context.stmts()) {
    if (const auto* decl = stmt.get_if<ast::ParamDecl>()) walk(*decl);
  }
}

void walk_signal_decls(const LintContext& context, base::FunctionRef<void(const SignalDecl&)> callback) {
  for (const auto [item, scope] : context.scoped_items()) {
    if (const auto* unit = item->get_if<ast::ModuleDecl>()) walk_ansi_ports(*unit, callback);
    if (scope != ItemScope::Unit) continue;
    if (const auto* data = item->get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : data->declarators) callback({declarator.name});
    } else if (const auto* port = item->get_if<ast::PortDecl>()) {
      for (const ast::Declarator& declarator : port->declarators) callback({declarator.name, true, port->direction});
    }
  }
}

bool is_opaque(const ast::Item& item) { return is_opaque_node(item); }

bool is_opaque(const ast::Stmt& stmt) { return is_opaque_node(stmt); }

void report_implicit_lifetimes(const LintContext& context, Kw kind, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  // Asked only of a file that has a subroutine at its top level, and once.
  std::optional<bool> in_class;
  const auto included_in_class = [&] {
    if (!in_class) in_class = context.oracle() && context.oracle()->included_in_class();
    return *in_class;
  };
  for (const auto [item, scope] : context.scoped_items()) {
    const ast::Subroutine* subroutine = item->subroutine();
    if (!subroutine || subroutine->is_prototype || scope == ItemScope::Class) continue;
    const ast::TfPrototype& header = subroutine->header;
    // A file that is included into a class has its methods at the top level.
    const bool is_method = !header.scope.empty() || !subroutine->qualifiers.empty() || header.name.text == "new";
    if (is_method || !header.lifetime.empty() || is_macro_name(header.name.text)) continue;
    if (header.is_task != (kind == Kw::Task)) continue;
    if (scope == ItemScope::File && included_in_class()) continue;
    findings.report(header.name.range, fmt::format("{} `{}` states no lifetime; write `automatic` or `static`",
                                                   spelling(kind), header.name.text));
  }
}

std::vector<std::string_view> block_locals(const LintContext& context, const ast::Stmt& block) {
  std::vector<std::string_view> names;
  for (const ast::Stmt& stmt : context.stmts_within(block)) {
    if (const auto* data = stmt.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : data->declarators) names.push_back(declarator.name.text);
    } else if (const auto* loop = stmt.get_if<ast::For>()) {
      bool declares = false;  // the type of `int i = 0, j = 0` serves both
      for (const ast::ForInit& init : loop->inits) {
        declares = declares || init.decl_type;
        if (const auto name = plain_name(*init.assign.lhs); name && declares) names.push_back(*name);
      }
    } else if (const auto* each = stmt.get_if<ast::Foreach>()) {
      for (const ast::ForeachVar& variable : each->target.vars) names.push_back(variable.name.text);
    }
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace vlog_linter
