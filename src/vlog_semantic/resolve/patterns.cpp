// Assignment patterns. A key is read against the type that is expected of the pattern, so that in `'{addr: addr}`
// it is never taken for the signal.
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {

// Most values hold no pattern, so what they are expected to be is worked out only on demand.
void Resolver::value(const ast::Expr& node, base::FunctionRef<Site()> expected) {
  if (const auto* paren = node.get_if<ast::Paren>()) {
    value(*paren->inner, expected);
  } else if (const auto* choice = node.get_if<ast::Conditional>()) {
    expr(*choice->cond);
    value(*choice->then_expr, expected);
    value(*choice->else_expr, expected);
  } else if (const auto* keyed = node.get_if<ast::Pattern>()) {
    pattern(*keyed, expected());
  } else if (const auto* repeated = node.get_if<ast::PatternReplicate>()) {
    const Site array = expected();
    expr(*repeated->count);
    for (const ast::ExprItem& element : repeated->items)
      value_for(*element.expr, array.dims > 0 ? array.element() : Site());
  } else {
    expr(node);
  }
}

void Resolver::value_for(const ast::Expr& node, const Site& expected) {
  value(node, [&] { return expected; });
}

void Resolver::assignment(const ast::Expr& target, const ast::Expr* assigned) {
  const Site expected = path(target, Want::Value).site;
  if (assigned) value_for(*assigned, expected);
}

void Resolver::pattern(const ast::Pattern& node, const Site& expected) {
  const bool is_struct = expected.is_inside() && model_.scopes[expected.scope].kind == ScopeKind::Struct;
  const std::span<const SymbolId> members =
      is_struct ? model_.scopes[expected.scope].symbols : std::span<const SymbolId>();
  for (std::size_t position = 0; position < node.items.size(); ++position) {
    const ast::PatternItem& item = node.items[position];
    Site site;
    if (expected.dims > 0) {
      if (item.key) path(*item.key, item.key->is<ast::Ident>() ? Want::Any : Want::Value);  // an index or a type
      site = expected.element();
    } else if (item.key) {
      site = pattern_key(*item.key, expected);
    } else if (position < members.size()) {
      site = types_.of(members[position]);
    }
    value_for(*item.value, site);
  }
}

// Gives what is expected of the key's value.
Site Resolver::pattern_key(const ast::Expr& key, const Site& expected) {
  const std::optional<ast::Name> written = plain_name(key);
  if (!written) {
    expr(key);
    return {};
  }

  const Name name = intern(*written);
  const bool is_struct = expected.is_inside() && model_.scopes[expected.scope].kind == ScopeKind::Struct;
  if (!is_struct || !paths_.member(expected.scope, name)) {
    const Meaning outer = paths_.first(viewpoint(scope_), name, Want::Any);
    using enum SymbolKind;
    if (outer.symbol() && is_any_of(model_.symbols[*outer.symbol()].kind, EnumVariant, Typedef, Genvar)) {
      record(key.range, outer);
      return {};
    }
    if (!expected.is_outside()) return {};
  }
  Meaning member = paths_.step({.site = expected}, name, Access::Dot);
  member.role = Role::Key;
  record(key.range, member);
  return member.site;
}

}  // namespace vlog_semantic::resolve
