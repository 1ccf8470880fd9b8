// Units, classes, subroutines, instances and the other items that have a name.
#include "vlog_semantic/bind/binder.hpp"

namespace vlog_semantic::bind {
namespace {

std::string joined(ast::List<ast::ScopeSeg> path) {
  std::string text;
  for (const ast::ScopeSeg& segment : path) text.append(text.empty() ? "" : "::").append(segment.name.text);
  return text;
}

}  // namespace

void Binder::bind(const ast::ModuleDecl& node, TextRange range) {
  const SymbolKind kind = node.keyword == Kw::Interface ? SymbolKind::Interface : SymbolKind::Module;
  const Declared unit = declare({.name = node.name, .kind = kind, .range = range});
  declarations_.end_label(node.end_label, unit);
  const auto inside = enter(open(ScopeKind::Unit, &node, unit));
  for (const ast::HeaderImport& import : node.imports) add_paths(import.paths, current_scope().imports);
  header_parameters(node.params);
  header_ports(node.ports);
  items(node.items);
}

void Binder::bind(const ast::PackageDecl& node, TextRange range) {
  const Declared package = declare({.name = node.name, .kind = SymbolKind::Package, .range = range});
  declarations_.end_label(node.end_label, package);
  const auto inside = enter(open(ScopeKind::Package, &node, package));
  items(node.items);
}

void Binder::bind(const ast::ClassDecl& node, TextRange range) {
  const Declared declared = declare({.name = node.name, .kind = SymbolKind::Class, .range = range});
  declarations_.end_label(node.end_label, declared);
  const auto inside = enter(open(ScopeKind::Class, &node, declared));
  header_parameters(node.params);
  if (node.extends) {
    current_scope().base = storage_.names.intern(node.extends->base.text).text;
    bindings_.bases.insert(current(), {.extends = &node.extends->base});
    if (node.extends->params) connections(node.extends->params->connections);
  }
  items(node.items);
}

// Declares a subroutine or constraint and opens its scope. With a class path it is defined outside its class.
Binder::Definition Binder::define(Declaration declaration, ast::List<ast::ScopeSeg> class_path, ScopeKind kind,
                                  const void* node) {
  if (!class_path.empty()) declaration.scope = declarations_.find_class(class_path);
  Definition definition{.declared = Declared::nothing(declaration.range)};
  const bool class_is_elsewhere = !class_path.empty() && !declaration.scope;

  const std::optional<SymbolId> prototype =
      declaration.scope ? declarations_.claim_prototype(*declaration.scope, declaration) : std::nullopt;
  if (prototype) {
    definition.declared.symbol = prototype;
    definition.prototype = model_.symbols[*prototype].body_scope;
  } else if (!class_is_elsewhere) {
    // The header is read in the scope that is about to be opened.
    declaration.source.scope = ScopeId{model_.scopes.size()};
    definition.declared = declare(declaration);
  }

  definition.scope = declarations_.open(kind, node, definition.declared, declaration.scope);
  if (class_is_elsewhere) {
    model_.scopes[definition.scope].base = storage_.names.intern(joined(class_path)).text;
    bindings_.bases.insert(definition.scope, {.class_path = class_path});
  }
  return definition;
}

void Binder::bind(const ast::Subroutine& node, TextRange range) {
  const ast::TfPrototype& header = node.header;
  const Definition definition = define({.name = header.name,
                                        .kind = header.is_task ? SymbolKind::Task : SymbolKind::Function,
                                        .range = range,
                                        .source = {.type = header.return_type},
                                        .is_prototype = node.is_prototype},
                                       header.scope, header.is_task ? ScopeKind::Task : ScopeKind::Function, &node);
  declarations_.end_label(node.end_label, definition.declared);
  const auto inside = enter(definition.scope);
  if (header.return_type) data_type(*header.return_type);
  formals(header.ports, {.subroutine = true, .dpi_import = node.dpi != nullptr, .prototype = definition.prototype});
  stmts(node.body);
}

void Binder::bind(const ast::LetDecl& node, TextRange range) {
  const Declared let = declare({.name = node.name, .kind = SymbolKind::Function, .range = range});
  const auto inside = enter(open(ScopeKind::Function, &node, let));
  formals(node.ports, {});
  expr(*node.value);
}

void Binder::bind(const ast::ConstraintDecl& node, TextRange range) {
  const Declaration declaration{
      .name = node.name, .kind = SymbolKind::Constraint, .range = range, .is_prototype = !node.body};
  const auto inside = enter(define(declaration, node.scope, ScopeKind::Constraint, &node).scope);
  if (!node.body) return;
  for (const ast::ConstraintItem& item : node.body->items) constraint(item);
}

void Binder::bind(const ast::Instantiation& node, TextRange range) { instances(node, range, current()); }

// The instances belong to the target, so two binds may use one name.
void Binder::bind(const ast::BindDirective& node, TextRange range) {
  for (const ast::PathSegment& segment : node.target) optional_expr(segment.index);
  instances(node.inst, range, open(ScopeKind::Bind, &node, range));
}

void Binder::instances(const ast::Instantiation& node, TextRange range, ScopeId scope) {
  if (node.params) connections(node.params->connections);
  for (const ast::Instance& instance : node.instances) {
    declare({.name = instance.name,
             .kind = SymbolKind::Instance,
             .range = range,
             .source = {.module = &node.module_name, .scope = current()},
             .scope = scope});
    for (const ast::Dim& dim : instance.dims) walk_children(dim, *this);
    connections(instance.connections);
  }
}

void Binder::connections(ast::List<ast::ListElem<ast::Connection>> list) {
  for (const auto& element : list) {
    const auto& connection = element.value;
    if (const ast::RawText* const raw = element.raw()) {
      note_words(*raw);
    } else {
      optional_expr(connection.value());
    }
  }
}

void Binder::bind(const ast::GateInstantiation& node, TextRange range) {
  for (const ast::DelayValue& delay : node.delays) expr(*delay.expr);
  for (const ast::GateInstance& gate : node.instances) {
    if (gate.name) declare({.name = *gate.name, .kind = SymbolKind::Instance, .range = range});
    for (const ast::ExprItem& terminal : gate.terminals) expr(*terminal.expr);
  }
}

void Binder::bind(const ast::Modport& node, TextRange) {
  for (const ast::ModportDecl& modport : node.decls) {
    declare({.name = modport.name, .kind = SymbolKind::Modport, .range = modport.range});
    for (const ast::ModportPort& port : modport.ports) {
      if (port.prototype) walk_children(*port.prototype, *this);
    }
  }
}

void Binder::bind(const ast::ClockingDecl& node, TextRange range) {
  if (!node.has_body()) return;
  const Declared block =
      declare({.name = node.name.value_or(ast::Name()), .kind = SymbolKind::Clocking, .range = range});
  declarations_.end_label(node.end_label, block);
  const ScopeId scope = open(ScopeKind::Clocking, &node, block);
  walk_children(*node.event, *this);
  for (const ast::ClockingItem& item : node.items) {
    if (const auto* group = item.get_if<ast::ClockingSignals>()) {
      for (const ast::ClockingSignal& signal : group->signals) {
        if (signal.value) declare({.name = signal.name, .range = item.range, .scope = scope});
      }
    }
    walk_children(item, *this);
  }
}

void Binder::bind(const ast::CovergroupDecl& node, TextRange range) {
  const Declared group = declare({.name = node.name, .kind = SymbolKind::Covergroup, .range = range});
  declarations_.end_label(node.end_label, group);
  const auto inside = enter(open(ScopeKind::Covergroup, &node, group));
  formals(node.ports, {});
  if (node.clock) walk_children(*node.clock, *this);
  if (node.sample) {
    // Its formals stand in the covergroup itself, where the coverpoints see them.
    declare({.name = node.sample->name, .kind = SymbolKind::Function, .range = node.sample->name.range});
    formals(node.sample->ports, {});
  }
  for (const ast::CoverItem& item : node.items) cover_item(item);
}

void Binder::cover_item(const ast::CoverItem& node) {
  if (const auto* point = node.get_if<ast::CoverpointDecl>(); point && point->label.name) {
    declare({.name = *point->label.name, .kind = SymbolKind::Coverpoint, .range = node.range});
  } else if (const auto* cross = node.get_if<ast::CrossDecl>(); cross && cross->label.name) {
    declare({.name = *cross->label.name, .kind = SymbolKind::Cross, .range = node.range});
  } else if (const auto* line = node.get_if<ast::Verbatim>()) {
    backtick_line(line->text);
  }
  walk_children(node, *this);
}

void Binder::bind(const ast::PropSeqDecl& node, TextRange range) {
  const SymbolKind kind = node.keyword == Kw::Property ? SymbolKind::Property : SymbolKind::Sequence;
  const Declared declared = declare({.name = node.name, .kind = kind, .range = range});
  declarations_.end_label(node.end_label, declared);
  const auto inside = enter(open(ScopeKind::Assertion, &node, declared));
  formals(node.ports, {});
  items(node.locals);
  walk_children(node.spec, *this);
}

void Binder::bind(const ast::AssertionDecl& node, TextRange range) {
  if (node.label.name) declare({.name = *node.label.name, .kind = SymbolKind::Block, .range = range});
  walk_children(node.spec, *this);
  if (node.action.pass_stmt) stmt(*node.action.pass_stmt);
  if (node.action.else_stmt) stmt(*node.action.else_stmt);
}

}  // namespace vlog_semantic::bind
