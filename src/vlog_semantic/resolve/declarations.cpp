// Types, declarations, and the constructs whose header is read in their own scope.
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {

Meaning Resolver::type(const ast::DataType& node, bool is_virtual) {
  const Meaning meaning = types_.data_type(viewpoint(scope_), node, is_virtual, recorder());
  if (node.params()) raw_parameters(*node.params(), meaning);
  if (!node.struct_type()) {
    walk_children(node, *this);
    return meaning;
  }
  for (const ast::StructMember& member : node.struct_type()->members) {
    type(member.ty);
    declarators(meaning.site.scope, member.declarators);
  }
  for (const ast::Dim& dim : node.packed_dims) walk_children(dim, *this);
  return meaning;
}

void Resolver::resolve(const ast::DataDecl& node) {
  if (node.delay()) expr(*node.delay()->value);
  type(node.ty, has_virtual_qualifier(node));
  declarators(scope_, node.declarators);
}

void Resolver::resolve(const ast::PortDecl& node) {
  type(node.ty);
  declarators(scope_, node.declarators);
}

void Resolver::resolve(const ast::ParamDecl& node) {
  type(node.ty);
  declarators(scope_, node.declarators);
}

void Resolver::resolve(const ast::Typedef& node) {
  if (is_forward(node)) {
    Meaning announced = meaning_of(intern(node.name), Want::Type);
    announced.role = Role::Declaration;
    record(node.name.range, announced);
  } else {
    type(node.ty);
  }
  unpacked_dims(node.dims);
}

void Resolver::declarators(ScopeId holder, ast::List<ast::Declarator> list) {
  for (const ast::Declarator& declarator : list) variable(holder, declarator.name, declarator.dims(), declarator.init);
}

void Resolver::variable(ScopeId holder, const ast::Name& declared, ast::List<ast::Dim> dims, const ast::Expr* initial) {
  unpacked_dims(dims);
  if (!initial) return;
  value(*initial, [&] {
    const std::optional<SymbolId> symbol = model_.declared_in(holder, declared.text);
    return symbol ? types_.of(*symbol) : Site();
  });
}

// A single bound may be the key type of an associative array.
void Resolver::unpacked_dims(ast::List<ast::Dim> dims) {
  for (const ast::Dim& dim : dims) {
    if (dim.left && !dim.right) {
      type_or_value(*dim.left);
    } else {
      walk_children(dim, *this);
    }
  }
}

void Resolver::package_paths(ast::List<ast::ImportPath> paths) {
  for (const ast::ImportPath& path : paths) {
    Meaning item = paths_.step(name(path.package, Want::Package), intern(path.item), Access::ScopedType);
    item.role = Role::ImportItem;
    record(path.item.range, item);
  }
}

void Resolver::header_parameters(const ast::ParamPortList* list) {
  if (!list) return;
  for (bool is_type = false; const ast::ParamPort& parameter : parsed(list->params)) {
    if (!continues_previous(parameter)) is_type = parameter.is_type;
    type(parameter.data_type);
    variable(scope_, parameter.name, parameter.dims, is_type ? nullptr : parameter.default_value);
    if (is_type && parameter.default_value) path(*parameter.default_value, Want::Type);
  }
}

void Resolver::formals(const ast::TfPorts& ports) {
  for (const ast::TfArg& formal : parsed(ports.args)) {
    type(formal.data_type);
    variable(scope_, formal.name, formal.dims, formal.default_value);
  }
}

void Resolver::resolve(const ast::ModuleDecl& node) {
  const auto inside = enter(&node);
  for (const ast::HeaderImport& import : node.imports) package_paths(import.paths);
  header_parameters(node.params);
  for (const ast::AnsiPort& port : parsed(node.ports.ansi)) {
    type(port.data_type);
    variable(scope_, port.name, port.dims, port.default_value);
  }
  items(node.items);
}

void Resolver::resolve(const ast::PackageDecl& node) {
  const auto inside = enter(&node);
  items(node.items);
}

void Resolver::resolve(const ast::ClassDecl& node) {
  const auto inside = enter(&node);
  header_parameters(node.params);
  if (node.extends) {
    const Meaning base = types_.extends_name(scope_, node.extends->base, recorder());
    const base::ScopedValue in_clause(extending_class_, scope_);
    if (node.extends->params) connections(node.extends->params->connections, {Formals::Kind::Parameters, base});
  }
  for (const ast::JoinedName& implemented : node.implements)
    types_.joined_name({.scope = scope_}, implemented, Want::Type, recorder());
  items(node.items);
}

void Resolver::resolve(const ast::Subroutine& node) {
  Site returned;
  if (node.header.return_type) {
    const auto inside = enter(&node);
    returned = type(*node.header.return_type).site;
  }
  const std::optional<Meaning> defined = class_member(&node, node.header.scope, node.header.name);
  {
    const auto inside = enter(&node);
    const base::ScopedValue in_body(returned_, returned);
    formals(node.header.ports);
    stmts(node.body);
  }
  if (defined && node.end_label.name && node.end_label.name->text == node.header.name.text) {
    Meaning label = *defined;
    label.role = Role::EndLabel;
    record(node.end_label.name->range, label);
  }
}

void Resolver::resolve(const ast::ConstraintDecl& node) {
  class_member(&node, node.scope, node.name);
  const auto inside = enter(&node);
  if (node.body) constraints(*node.body);
}

// The `c::f` of a definition outside its class. Gives the meaning of `f` when binding could not, for lack of the class.
std::optional<Meaning> Resolver::class_member(const void* node, ast::List<ast::ScopeSeg> class_path,
                                              const ast::Name& member) {
  if (class_path.empty()) return std::nullopt;
  const Meaning owner = types_.class_path(scope_, class_path, Want::Prefix, recorder());
  if (!bindings_.bases.contains(*bindings_.scope_of(node))) return std::nullopt;

  Meaning meaning = paths_.step(owner, intern(member), Access::Scoped);
  meaning.role = Role::Declaration;
  record(member.range, meaning);
  return meaning;
}

void Resolver::resolve(const ast::LetDecl& node) {
  const auto inside = enter(&node);
  formals(node.ports);
  expr(*node.value);
}

void Resolver::resolve(const ast::PropSeqDecl& node) {
  const auto inside = enter(&node);
  formals(node.ports);
  items(node.locals);
  walk_children(node.spec, *this);
}

}  // namespace vlog_semantic::resolve
