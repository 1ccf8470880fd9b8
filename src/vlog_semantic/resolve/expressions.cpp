// Paths, calls and `with` clauses.
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {
namespace {

bool expects_left_side(Sym op) { return is_any_of(op, Sym::Eq, Sym::EqEq, Sym::BangEq, Sym::EqEqEq, Sym::BangEqEq); }

bool is_word(const ast::Expr& expr, std::string_view word) {
  const auto ident = expr.get_if<ast::Ident>();
  return ident && ident->name == word;
}

bool is_system_name(const ast::Expr& expr) {
  const auto ident = expr.get_if<ast::Ident>();
  return ident && ident->name.starts_with('$');
}

// The want of `a` in `a[i]`, given that of the whole.
Want want_before_select(Want want) {
  return is_any_of(want, Want::Head, Want::Prefix, Want::Type) ? want : Want::Value;
}

// What is left of a path after a select or parentheses: no name, but still a site.
Meaning continued(const Meaning& path, const Site& site) { return {.site = site, .segments = path.segments}; }

}  // namespace

void Resolver::expr(const ast::Expr& node) {
  if (!node.is<ast::Number>()) path(node, Want::Value);
}

Meaning Resolver::path(const ast::Expr& node, Want want) {
  if (const auto ident = node.get_if<ast::Ident>()) return name({.text = ident->name, .range = node.range}, want);
  if (const auto* member = node.get_if<ast::Member>()) {
    return step(path(*member->base, Want::Head), member->name, want == Want::Callee ? Access::DotCall : Access::Dot);
  }
  if (const auto* segment = node.get_if<ast::Scoped>()) return scoped(*segment, want);

  Meaning meaning;
  if (const auto* index = node.get_if<ast::Index>()) {
    meaning = path(*index->base, want_before_select(want));
    meaning = continued(meaning, meaning.site.element());
    expr(*index->index);
  } else if (const auto* select = node.get_if<ast::PartSelect>()) {
    meaning = path(*select->base, want_before_select(want));
    meaning = continued(meaning, meaning.site.array_of(0));
    expr(*select->left);
    expr(*select->right);
  } else if (const auto* paren = node.get_if<ast::Paren>()) {
    meaning = path(*paren->inner, Want::Value);
    meaning = continued(meaning, meaning.site);
  } else if (const auto* specialized = node.get_if<ast::Specialize>()) {
    meaning = path(*specialized->base, want);
    raw_parameters(specialized->params, meaning);
  } else if (const auto* called = node.get_if<ast::Call>()) {
    meaning = call(*called);
  } else if (const auto* cast = node.get_if<ast::Cast>()) {
    meaning.site = path(*cast->target, cast->target->is<ast::Scoped>() ? Want::Type : Want::Any).site.array_of(0);
    value_for(*cast->operand, meaning.site);
  } else if (const auto* written = node.get_if<ast::TypeExpr>()) {
    meaning.site = type(*written->data_type).site;
  } else {
    operands(node);
  }
  return meaning;
}

// Of an expression that has no members.
void Resolver::operands(const ast::Expr& node) {
  if (const auto* binary = node.get_if<ast::Binary>(); binary && expects_left_side(binary->op)) {
    assignment(*binary->lhs, binary->rhs);
  } else if (const auto* keyed = node.get_if<ast::Pattern>()) {
    pattern(*keyed, Site());
  } else if (const auto* stream = node.get_if<ast::Stream>()) {
    if (stream->slice) type_or_value(*stream->slice);
    for (const ast::ExprItem& element : stream->items) expr(*element.expr);
  } else if (const auto* with = node.get_if<ast::WithExpr>()) {
    with_expression(*with);
  } else if (const auto* constrained = node.get_if<ast::WithConstraints>()) {
    with_constraints(*constrained, node.range);
  } else {
    walk_children(node, *this);
  }
}

void Resolver::type_or_value(const ast::Expr& node) { path(node, Want::Any); }

Meaning Resolver::scoped(const ast::Scoped& node, Want want) {
  // In an inline constraint, `local::x` is the caller's x.
  if (clause_ && clause_->kind == Clause::Kind::Randomize && is_word(*node.base, "local")) {
    const base::ScopedValue outside(clause_, std::nullopt);
    return name(node.name, want);
  }
  return step(path(*node.base, Want::Prefix), node.name, scoped_access(want));
}

Meaning Resolver::call(const ast::Call& node) {
  if (is_system_name(*node.callee)) {
    for (const ast::ExprItem& argument : node.args) type_or_value(*argument.expr);
    return {};
  }
  const Meaning callee = path(*node.callee, Want::Callee);
  arguments(node.args, callee.symbol());
  if (!callee.symbol()) return continued(callee, callee.site);
  const bool returns_members = model_.symbols[*callee.symbol()].kind == SymbolKind::Function &&
                               has_members(bindings_.types[*callee.symbol()].type);
  return continued(callee, returns_members ? callee.site : Site());
}

// The index holds no arguments, so only those of this file's subroutines can be named.
void Resolver::arguments(ast::List<ast::ExprItem> list, std::optional<SymbolId> callee) {
  const std::optional<ScopeId> body = callee ? scope_of_formals(*callee) : std::nullopt;
  for (std::size_t position = 0; position < list.size(); ++position) {
    const ast::Expr& argument = *list[position].expr;
    const auto* named = argument.get_if<ast::NamedArg>();
    if (!named) {
      value(argument, [&] { return body ? positional_site(*callee, *body, position) : Site(); });
      continue;
    }
    const Name formal_name = intern(named->name);
    const std::optional<SymbolId> symbol = body ? storage_.declared.find(*body, formal_name.id) : std::nullopt;
    const bool is_formal = symbol && model_.symbols[*symbol].kind == SymbolKind::TfArg;
    const Meaning formal = is_formal ? paths_.local(*symbol, formal_name, Role::Formal) : Meaning();
    record(named->name.range, formal);
    if (named->value) value_for(*named->value, formal.site);
  }
}

std::optional<ScopeId> Resolver::scope_of_formals(SymbolId callee) const {
  const Symbol& symbol = model_.symbols[callee];
  const bool is_sample =
      symbol.kind == SymbolKind::Function && model_.scopes[symbol.scope].kind == ScopeKind::Covergroup;
  return is_sample ? symbol.scope : symbol.body_scope;
}

Site Resolver::positional_site(SymbolId callee, ScopeId body, std::size_t position) {
  if (formals_.insert(callee)) {
    // The covergroup's own formals come before its `sample`.
    for (const SymbolId symbol : model_.scopes[body].symbols) {
      if (model_.symbols[symbol].kind == SymbolKind::TfArg && symbol > callee) formals_[callee].push_back(symbol);
    }
  }
  const std::vector<SymbolId>& formals = formals_[callee];
  return position < formals.size() ? types_.of(formals[position]) : Site();
}

void Resolver::with_expression(const ast::WithExpr& node) {
  const std::optional<MethodCall> call = method_call(*node.base);
  if (!call) {
    // `cp with (item > 0)` in a bin.
    expr(*node.base);
    const base::ScopedValue implicit(item_site_, Site());
    return expr(*node.expr);
  }

  const Meaning array = path(*call->method->base, Want::Head);
  const Meaning method = step(array, call->method->name, Access::DotCall);
  const std::optional<ast::Name> iterator = call->iterator();
  if (!iterator) {
    arguments(call->arguments, method.symbol());
    const base::ScopedValue implicit(item_site_, array.site.element());
    return expr(*node.expr);
  }

  const auto inside = enter(&node);
  types_.set_site(model_.scopes[scope_].symbols.front(), array.site.element());
  const base::ScopedValue named(item_site_, iterator->text == "item" ? std::nullopt : item_site_);
  expr(*node.expr);
}

void Resolver::with_constraints(const ast::WithConstraints& node, TextRange range) {
  const auto* set = node.body.get_if<ast::ConstraintSet>();
  const std::optional<MethodCall> call = method_call(*node.base);
  if (!call || !call->is_randomize()) {
    expr(*node.base);
    if (set) constraints(*set);
    return;
  }

  const Meaning object = path(*call->method->base, Want::Head);
  step(object, call->method->name, Access::DotCall);
  const Site subject = object.site.dims == 0 ? object.site : Site();
  const base::ScopedValue inside(clause_, Clause{.kind = Clause::Kind::Randomize, .subject = subject, .range = range});
  arguments(call->arguments, std::nullopt);
  if (set) constraints(*set);
}

}  // namespace vlog_semantic::resolve
