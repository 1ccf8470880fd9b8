// Generate blocks, statements, constraints and covergroups.
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {

void Resolver::gen_block(const ast::GenBlock& node) {
  const auto inside = enter(&node);
  items(node.items);
}

void Resolver::resolve(const ast::GenFor& node) {
  const auto inside = enter(&node);
  if (node.genvar) {
    loop_variable(node.init);
  } else {
    simple_assign(node.init);
  }
  expr(*node.cond);
  walk_children(node.step, *this);
  gen_block(node.body);
}

void Resolver::loop_variable(const ast::SimpleAssign& node) {
  const std::optional<ast::Name> declared = plain_name(*node.lhs);
  if (!declared) return simple_assign(node);
  variable(scope_, *declared, {}, node.rhs);
}

void Resolver::resolve(const ast::Block& node) {
  const auto inside = enter(&node);
  stmts(node.stmts);
}

void Resolver::resolve(const ast::Labeled& node) {
  const auto inside = enter(&node);
  stmt(*node.stmt);
}

void Resolver::resolve(const ast::For& node) {
  const auto inside = enter(&node);
  const std::size_t first_declaring = first_declaring_init(node);
  for (const ast::ForInit& init : node.inits.first(first_declaring)) simple_assign(init.assign);
  for (const ast::ForInit& init : node.inits.subspan(first_declaring)) {
    if (init.decl_type) type(*init.decl_type);
    loop_variable(init.assign);
  }
  optional_expr(node.cond);
  for (const ast::ForStep& step : node.steps) walk_children(step, *this);
  stmt(*node.body);
}

void Resolver::resolve(const ast::Foreach& node) {
  expr(*node.target.array);
  const auto inside = enter(&node.target);
  stmt(*node.body);
}

void Resolver::resolve(const ast::Assign& node) {
  const Site expected = path(*node.lhs, Want::Value).site;
  if (node.timing) walk_children(*node.timing, *this);
  value_for(*node.rhs, expected);
}

void Resolver::resolve(const ast::Return& node) {
  if (node.value) value_for(*node.value, returned_);
}

void Resolver::resolve(const ast::Disable& node) {
  if (node.target.segments.size() == 1) {
    name(node.target.segments[0], Want::Value);
  } else {
    types_.joined_name({.scope = scope_}, node.target, Want::Value, recorder());
  }
}

void Resolver::resolve(const ast::RandSequence& node) {
  const auto inside = enter(&node);
  if (node.main) name(*node.main, Want::Value);
  for (const ast::Production& production : node.productions) {
    const auto in_production = enter(&production);
    const base::ScopedValue returning(returned_, production.return_type ? type(*production.return_type).site : Site());
    formals(production.ports);
    for (const ast::Alternative& rule : production.rules) walk_children(rule, *this);
  }
}

void Resolver::code_block(const ast::CodeBlock& node) {
  const auto inside = enter(&node);
  stmts(node.stmts);
}

void Resolver::prod_call(const ast::ProdCall& node) { arguments(node.args, name(node.name, Want::Value).symbol()); }

void Resolver::constraints(const ast::ConstraintSet& set) {
  for (const ast::ConstraintItem& item : set.items) constraint(item);
}

void Resolver::constraint(const ast::ConstraintItem& node) {
  const auto* loop = node.get_if<ast::ConstraintForeach>();
  if (!loop) return walk_children(node, *this);
  expr(*loop->target.array);
  const auto inside = enter(&loop->target);
  constraints(loop->body);
}

void Resolver::resolve(const ast::CovergroupDecl& node) {
  const auto inside = enter(&node);
  formals(node.ports);
  if (node.clock) walk_children(*node.clock, *this);
  if (node.sample) formals(node.sample->ports);
  for (const ast::CoverItem& item : node.items) cover_item(item);
}

void Resolver::cover_item(const ast::CoverItem& node) {
  if (const auto* option = node.get_if<ast::OptionAssign>()) return expr(*option->value);
  const auto* cross = node.get_if<ast::CrossDecl>();
  if (!cross) return walk_children(node, *this);

  for (const ast::ExprItem& crossed : cross->items) path(*crossed.expr, Want::Cover);
  if (cross->iff) expr(*cross->iff->expr);
  if (!cross->body) return;
  const base::ScopedValue in_body(in_cross_, true);
  for (const ast::BinItem& item : cross->body->items) bin_item(item);
}

void Resolver::bin_item(const ast::BinItem& node) {
  if (const auto* option = node.get_if<ast::OptionAssign>()) return expr(*option->value);
  const auto* bin = node.get_if<ast::BinDecl>();
  if (!bin) return;

  if (bin->array) optional_expr(bin->array->size);
  walk_children(bin->spec, *this);
  if (bin->with) {
    const base::ScopedValue implicit(item_site_, Site());
    expr(*bin->with->expr);
  }
  if (bin->iff) expr(*bin->iff->expr);
}

}  // namespace vlog_semantic::resolve
