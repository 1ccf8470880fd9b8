// Whatever is declared with a data type, and what a type itself declares.
#include "vlog_semantic/bind/binder.hpp"

namespace vlog_semantic::bind {
namespace {

// The type that a type parameter stands for unless it is overridden.
const ast::DataType* default_type(const ast::Expr* value) {
  const auto* type = value ? value->get_if<ast::TypeExpr>() : nullptr;
  return type ? type->data_type : nullptr;
}

SymbolKind parameter_kind(Kw keyword) { return keyword == Kw::Parameter ? SymbolKind::Param : SymbolKind::Localparam; }

}  // namespace

void Binder::bind(const ast::DataDecl& node, TextRange range) {
  if (node.delay()) expr(*node.delay()->value);
  declarators({.kind = node.net_type == Kw::None ? SymbolKind::Var : SymbolKind::Net,
               .range = range,
               .source = {.is_virtual = has_virtual_qualifier(node)},
               .part = PortPart::Data},
              node.ty, node.declarators);
}

void Binder::bind(const ast::PortDecl& node, TextRange range) {
  const SymbolKind kind = in_subroutine() ? SymbolKind::TfArg : SymbolKind::Port;
  declarators({.kind = kind, .range = range, .part = PortPart::Direction}, node.ty, node.declarators);
}

void Binder::bind(const ast::ParamDecl& node, TextRange range) {
  declarators({.kind = parameter_kind(node.keyword), .range = range, .is_type = node.is_type}, node.ty,
              node.declarators);
}

void Binder::bind(const ast::Typedef& node, TextRange range) {
  if (is_forward(node)) return;
  variable({.name = node.name, .kind = SymbolKind::Typedef, .range = range, .source = {.type = &node.ty}}, &node.ty,
           node.dims, nullptr);
}

void Binder::bind(const ast::Genvar& node, TextRange range) {
  for (const ast::Name& name : node.names) declare({.name = name, .kind = SymbolKind::Genvar, .range = range});
}

bool Binder::in_subroutine() const {
  const Scope* scope = &model_.scopes[current()];
  while (scope->kind == ScopeKind::Block) scope = &model_.scopes[*scope->parent];
  return is_any_of(scope->kind, ScopeKind::Function, ScopeKind::Task);
}

// In the three lists below, an element that writes nothing but its name continues the one before it.

void Binder::header_parameters(const ast::ParamPortList* list) {
  if (!list) return;
  backtick_lines(list->directives);
  Declaration declaration{.kind = SymbolKind::Param};
  for (const auto& element : list->params) {
    const auto& parameter = element.value;
    if (const ast::RawText* const raw = element.raw()) {
      unparsed(*raw);
      continue;
    }
    if (parameter.keyword != Kw::None) declaration.kind = parameter_kind(parameter.keyword);
    if (!continues_previous(parameter)) {
      declaration.source.type = &parameter.data_type;
      declaration.is_type = parameter.is_type;
    }
    declaration.name = parameter.name;
    declaration.range = parameter.range;
    variable(declaration, &parameter.data_type, parameter.dims, parameter.default_value);
  }
}

void Binder::header_ports(const ast::PortList& list) {
  backtick_lines(list.directives);
  for (const auto& element : list.non_ansi) {
    const auto& port = element.value;
    if (const ast::RawText* const raw = element.raw()) {
      unparsed(*raw);
    } else {
      declare({.name = port.name, .kind = SymbolKind::Port, .range = port.name.range, .part = PortPart::HeaderName});
    }
  }

  const ast::DataType* type = nullptr;
  for (const auto& element : list.ansi) {
    const auto& port = element.value;
    if (const ast::RawText* const raw = element.raw()) {
      unparsed(*raw);
      continue;
    }
    if (port.direction != Kw::None || port.net_type != Kw::None || !port.data_type.is_implicit())
      type = &port.data_type;
    variable({.name = port.name, .kind = SymbolKind::Port, .range = port.range, .source = {.type = type}},
             &port.data_type, port.dims, port.default_value);
  }
}

void Binder::formals(const ast::TfPorts& ports, const FormalsOf& of) {
  const ast::DataType* type = nullptr;
  for (const auto& element : ports.args) {
    const auto& formal = element.value;
    if (const ast::RawText* const raw = element.raw()) {
      unparsed(*raw);
      continue;
    }
    const bool bare = formal.direction == Kw::None && formal.data_type.is_implicit();
    if (!bare) type = &formal.data_type;

    // In the DPI import `f(t, t)` both may be the types of nameless arguments.
    const bool is_known = of.dpi_import ? model_.declared_in(current(), formal.name.text).has_value()
                                        : of.prototype && declarations_.share_formal(*of.prototype, formal.name);
    variable({.name = is_known ? ast::Name() : formal.name,
              .kind = SymbolKind::TfArg,
              .range = formal.range,
              .source = {.type = type},
              .part = bare && of.subroutine ? PortPart::BareFormal : PortPart::None},
             &formal.data_type, formal.dims, formal.default_value);
  }
}

void Binder::declarators(Declaration common, const ast::DataType& type, ast::List<ast::Declarator> list) {
  common.source.type = &type;
  for (const ast::DataType* written = &type; const ast::Declarator& declarator : list) {
    common.name = declarator.name;
    variable(common, std::exchange(written, nullptr), declarator.dims(), declarator.init);
  }
}

// `written` is the type that stands directly before the name, if one does. A struct there becomes the symbol's body.
void Binder::variable(Declaration declaration, const ast::DataType* written, ast::List<ast::Dim> dims,
                      const ast::Expr* value) {
  if (declaration.is_type) declaration.source.type = default_type(value);
  declaration.source.unpacked_dims = dims.size();
  declaration.source.scope = current();
  const Declared declared = declare(declaration);

  if (written && written->struct_type()) {
    structure(*written, declared, declaration.scope);
  } else if (written) {
    data_type(*written);
  }
  for (const ast::Dim& dim : dims) walk_children(dim, *this);
  optional_expr(value);
}

void Binder::data_type(const ast::DataType& node) {
  if (node.struct_type()) {
    const ast::List<ast::StructMember> members = node.struct_type()->members;
    const TextRange range =
        members.empty() ? node.range : TextRange{members.front().range.start, members.back().range.end};
    return structure(node, Declared::nothing(range), std::nullopt);
  }
  if (node.enum_type()) {
    if (node.enum_type()->base) data_type(*node.enum_type()->base);
    enumerators(node.enum_type()->members, node.enum_type()->directives);
  }
  for (const ast::Dim& dim : node.packed_dims) walk_children(dim, *this);
}

void Binder::structure(const ast::DataType& type, const Declared& owner, std::optional<ScopeId> parent) {
  const ScopeId scope = declarations_.open(ScopeKind::Struct, type.struct_type(), owner, parent);
  for (const ast::StructMember& member : type.struct_type()->members) {
    declarators({.kind = SymbolKind::StructMember, .range = member.range, .scope = scope}, member.ty,
                member.declarators);
  }
  for (const ast::Dim& dim : type.packed_dims) walk_children(dim, *this);
}

// Enumerators belong to the scope around their type, so those of a package are its members.
void Binder::enumerators(ast::List<ast::EnumMember> members, ast::List<ast::ListDirective> directives) {
  backtick_lines(directives);
  for (const ast::EnumMember& member : members) {
    if (member.dims.empty()) {
      declare({.name = member.name, .kind = SymbolKind::EnumVariant, .range = member.range});
    } else {
      bindings_.enumerator_stems.insert(member.name.text);
      current_scope().has_hidden = true;
    }
    for (const ast::Dim& dim : member.dims) walk_children(dim, *this);
    optional_expr(member.value);
  }
}

}  // namespace vlog_semantic::bind
