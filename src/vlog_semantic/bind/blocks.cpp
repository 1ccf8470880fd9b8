// Generate blocks, procedural blocks, and the loops and clauses that declare a variable.
#include <algorithm>

#include "vlog_semantic/bind/binder.hpp"

namespace vlog_semantic::bind {
namespace {

bool is_declaration(const ast::Stmt& stmt) {
  return stmt.is<ast::DataDecl, ast::ParamDecl, ast::Typedef, ast::LetDecl, ast::Import, ast::PortDecl>();
}

const ast::Block* nameless_block_of(const ast::Stmt& stmt) {
  const auto* fork = stmt.get_if<ast::Fork>();
  const ast::Block* block = fork ? &fork->block : stmt.get_if<ast::Block>();
  return block && !block->label.name ? block : nullptr;
}

}  // namespace

void Binder::gen_block(const ast::GenBlock& node) {
  // The arms of a directly nested `if` or `case` count as arms of the outer construct (IEEE 1800, 27.5).
  if (!node.has_begin && node.items.size() == 1 && node.items[0].is<ast::GenIf, ast::GenCase>())
    return items(node.items);
  generate_block(node, current());
}

void Binder::generate_block(const ast::GenBlock& node, ScopeId label_scope) {
  const Declared label = declare({.name = node.label.name.value_or(ast::Name()),
                                  .kind = SymbolKind::Block,
                                  .range = node.range,
                                  .scope = label_scope});
  declarations_.end_label(node.end_label, label);
  const auto inside = enter(open(ScopeKind::Generate, &node, label));
  items(node.items);
}

void Binder::bind(const ast::GenFor& node, TextRange range) {
  const ScopeId around = current();
  const auto inside = enter(open(ScopeKind::Generate, &node, range));
  if (node.genvar) loop_variable(plain_name(*node.init.lhs), SymbolKind::Genvar);
  simple_assign(node.init);
  expr(*node.cond);
  walk_children(node.step, *this);
  generate_block(node.body, around);
}

void Binder::bind(const ast::Block& node, TextRange range) {
  if (!node.label.name) return nameless_block(&node, node.stmts, range);
  const Declared label = declare({.name = *node.label.name, .kind = SymbolKind::Block, .range = range});
  declarations_.end_label(node.end_label, label);
  const auto inside = enter(open(ScopeKind::Block, &node, label));
  stmts(node.stmts);
}

void Binder::bind(const ast::Fork& node, TextRange range) { bind(node.block, range); }

// It is a scope only when it declares something (IEEE 1800, 9.3.4).
void Binder::nameless_block(const void* node, ast::List<ast::Stmt> list, TextRange range) {
  const auto inside =
      enter(std::ranges::any_of(list, is_declaration) ? open(ScopeKind::Block, node, range) : current());
  stmts(list);
}

void Binder::bind(const ast::Labeled& node, TextRange range) {
  const Declared label = declare({.name = node.label, .kind = SymbolKind::Block, .range = range});
  const ast::Block* block = nameless_block_of(*node.stmt);
  if (block) declarations_.end_label(block->end_label, label);
  const auto inside = enter(open(ScopeKind::Block, &node, label));
  stmts(block ? block->stmts : ast::List<ast::Stmt>(node.stmt, 1));
}

void Binder::bind(const ast::For& node, TextRange range) {
  const bool declares = first_declaring_init(node) < node.inits.size();
  const auto inside = enter(declares ? open(ScopeKind::Block, &node, range) : current());
  for (const ast::DataType* type = nullptr; const ast::ForInit& init : node.inits) {
    if (init.decl_type) type = init.decl_type;
    if (type) loop_variable(plain_name(*init.assign.lhs), SymbolKind::Var, type);
    if (init.decl_type) data_type(*init.decl_type);
    simple_assign(init.assign);
  }
  optional_expr(node.cond);
  for (const ast::ForStep& step : node.steps) walk_children(step, *this);
  stmt(*node.body);
}

void Binder::bind(const ast::Foreach& node, TextRange range) {
  const auto inside = enter(foreach_scope(node.target, range));
  stmt(*node.body);
}

void Binder::constraint(const ast::ConstraintItem& node) {
  if (const auto* loop = node.get_if<ast::ConstraintForeach>()) {
    const auto inside = enter(foreach_scope(loop->target, node.range));
    for (const ast::ConstraintItem& item : loop->body.items) constraint(item);
  } else if (const auto* line = node.get_if<ast::Directive>()) {
    backtick_line(line->text);
  } else {
    walk_children(node, *this);
  }
}

ScopeId Binder::foreach_scope(const ast::ForeachTarget& target, TextRange range) {
  expr(*target.array);
  const auto inside = enter(open(ScopeKind::Block, &target, range));
  for (const ast::ForeachVar& slot : target.vars) loop_variable(slot.name, SymbolKind::Var);
  return current();
}

void Binder::with_clause(const ast::WithExpr& node, TextRange range) {
  expr(*node.base);
  const std::optional<MethodCall> call = method_call(*node.base);
  const std::optional<ast::Name> iterator = call ? call->iterator() : std::nullopt;
  const auto inside =
      enter(iterator ? open(ScopeKind::Block, &node, TextRange{iterator->range.start, range.end}) : current());
  loop_variable(iterator, SymbolKind::Var);
  expr(*node.expr);
}

void Binder::loop_variable(const std::optional<ast::Name>& name, SymbolKind kind, const ast::DataType* type) {
  if (name) declare({.name = *name, .kind = kind, .range = name->range, .source = {.type = type, .scope = current()}});
}

void Binder::bind(const ast::RandSequence& node, TextRange range) {
  const auto inside = enter(open(ScopeKind::Block, &node, range));
  for (const ast::Production& production : node.productions) {
    const Declaration declaration{.name = production.name,
                                  .kind = SymbolKind::Function,
                                  .range = production.range,
                                  .source = {.type = production.return_type}};
    const auto in_production = enter(define(declaration, {}, ScopeKind::Function, &production).scope);
    if (production.return_type) data_type(*production.return_type);
    formals(production.ports, {});
    for (const ast::Alternative& rule : production.rules) walk_children(rule, *this);
  }
}

void Binder::code_block(const ast::CodeBlock& node) {
  if (node.stmts.empty()) return;
  nameless_block(&node, node.stmts, {node.stmts.front().range.start, node.stmts.back().range.end});
}

}  // namespace vlog_semantic::bind
