// What connects things: instances, binds, gates, continuous assignments, modports and clocking blocks.
#include "base/overloaded.hpp"
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {

void Resolver::resolve(const ast::BindDirective& node) {
  Meaning target;
  for (const ast::PathSegment& segment : node.target) {
    target = &segment == node.target.data() ? name(segment.name, Want::Head) : step(target, segment.name, Access::Dot);
    optional_expr(segment.index);
  }
  for (const ast::JoinedName& instance : node.instances)
    types_.joined_name({.scope = scope_}, instance, Want::Head, recorder());

  const TextRange range = model_.scopes[*bindings_.scope_of(&node)].range;
  const base::ScopedValue in_target(clause_,
                                    Clause{.kind = Clause::Kind::Bind, .subject = target.site, .range = range});
  resolve(node.inst);
}

void Resolver::resolve(const ast::Instantiation& node) {
  const Meaning module = types_.joined_name({.scope = scope_}, node.module_name, Want::Design, recorder());
  if (node.params) connections(node.params->connections, {Formals::Kind::Parameters, module});
  for (const ast::Instance& instance : node.instances) {
    for (const ast::Dim& dim : instance.dims) walk_children(dim, *this);
    connections(instance.connections, {Formals::Kind::Ports, module});
  }
}

// The shorthand `.a` is a reference to the port only; whoever needs the signal finds it by that name.
void Resolver::connections(ast::List<ast::ListElem<ast::Connection>> list, const Formals& formals) {
  for (const ast::Connection& connection : parsed(list)) {
    const Meaning named = formal(connection.name, formals);
    if (!connection.value()) continue;

    if (formals.kind == Formals::Kind::Ports) note_net_position(*connection.value());
    if (formals.kind == Formals::Kind::Parameters && connection.value()->is<ast::Ident, ast::Specialize>()) {
      type_or_value(*connection.value());
      continue;
    }
    value(*connection.value(), [&] {
      if (!named.resolution || named.resolution->candidates.empty()) return named.site;
      return Site::outside(storage_.spellings.only(formals.owner.name.text, named.name.text));
    });
  }
}

Meaning Resolver::formal(const ast::Name& written, const Formals& formals) {
  const Meaning& owner = formals.owner;
  if (!owner.resolution || !is_identifier(written.text)) return {};

  Meaning meaning{.name = intern(written), .resolution = Resolution::open(), .role = Role::Formal};
  if (!owner.symbol()) {
    // A lone spelling that equals the name would mean the module itself.
    const std::string_view module = owner.name.text;
    if (written.text == module) {
      meaning.resolution->candidates = storage_.spellings.only(module, module);
    } else {
      if (!formals.outside) formals.outside = storage_.spellings.only(module);
      meaning.resolution->candidates = *formals.outside;
    }
  } else if (const std::optional<ScopeId> body = model_.symbols[*owner.symbol()].body_scope; !body) {
    return {};
  } else if (const std::optional<SymbolId> symbol = storage_.declared.find(*body, meaning.name.id)) {
    const SymbolKind kind = model_.symbols[*symbol].kind;
    const bool fits = formals.kind == Formals::Kind::Ports ? kind == SymbolKind::Port
                                                           : is_any_of(kind, SymbolKind::Param, SymbolKind::Localparam);
    if (fits) meaning = paths_.local(*symbol, meaning.name, Role::Formal);
  }
  record(written.range, meaning);
  return meaning;
}

void Resolver::resolve(const ast::GateInstantiation& node) {
  for (const ast::DelayValue& delay : node.delays) expr(*delay.expr);
  for (const ast::GateInstance& gate : node.instances) {
    for (const ast::ExprItem& terminal : gate.terminals) {
      note_net_position(*terminal.expr);
      expr(*terminal.expr);
    }
  }
}

void Resolver::resolve(const ast::ContAssign& node) {
  optional_expr(node.delay());
  for (const ast::AssignPair& pair : node.assigns) {
    note_net_position(*pair.lhs);
    assignment(*pair.lhs, pair.rhs);
  }
}

void Resolver::resolve(const ast::Alias& node) {
  for (const ast::Expr* net : node.nets) {
    note_net_position(*net);
    expr(*net);
  }
}

void Resolver::resolve(const ast::Defparam& node) {
  for (const ast::DefparamPair& pair : node.pairs) assignment(*pair.target, pair.value);
}

void Resolver::resolve(const ast::Modport& node) {
  for (const ast::ModportDecl& modport : node.decls) {
    for (const ast::ModportPort& port : modport.ports) {
      for (const ast::Name& listed : port.names) modport_name(listed, port.keyword);
      if (!port.prototype) continue;
      modport_name(port.prototype->name, port.keyword);
      walk_children(*port.prototype, *this);
    }
  }
}

void Resolver::modport_name(const ast::Name& written, Kw keyword) {
  Meaning meaning = meaning_of(intern(written), Want::Value);
  // An exported task is defined by the module that is connected.
  if (keyword == Kw::Export && meaning.is_unresolved()) meaning.resolution = Resolution::open();
  record(written.range, meaning);
}

void Resolver::resolve(const ast::ClockingDecl& node) {
  if (!node.has_body()) {
    if (node.name) name(*node.name, Want::Value);
    return;
  }
  walk_children(*node.event, *this);
  for (const ast::ClockingItem& item : node.items) {
    item.visit(base::Overloaded{
        [this](const ast::ClockingDefaults& defaults) {
          if (defaults.input) skew(defaults.input->skew);
          if (defaults.output) skew(defaults.output->skew);
        },
        [this](const ast::ClockingSignals& group) {
          if (group.skew) skew(*group.skew);
          for (const ast::ClockingSignal& signal : group.signals) {
            if (!signal.value) name(signal.name, Want::Value);
            optional_expr(signal.value);
          }
        },
    });
  }
}

void Resolver::skew(const ast::ClockingSkew& node) {
  if (!node.delay) return;
  name(node.delay->token, Want::Value);
  optional_expr(node.delay->value);
}

}  // namespace vlog_semantic::resolve
