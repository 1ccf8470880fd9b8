#include "vlog_linter/visit.hpp"

#include "vlog_linter/context.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_linter::visit {
namespace {

ItemScope scope_inside(const ast::Item& item, ItemScope around) {
  if (item.is<ast::ModuleDecl>()) return ItemScope::Unit;
  if (item.is<ast::PackageDecl>()) return ItemScope::Package;
  if (item.is<ast::ClassDecl>()) return ItemScope::Class;
  return around;
}

void walk_item(const ast::Item& item, ItemScope scope, base::FunctionRef<void(ItemScope, const ast::Item&)> enter,
               base::FunctionRef<void(const ast::Item&)> leave) {
  enter(scope, item);
  const ItemScope inner = scope_inside(item, scope);
  ast::for_each_child_item(item, [&](const ast::Item& child) { walk_item(child, inner, enter, leave); });
  leave(item);
}

}  // namespace

void items(ast::List<ast::Item> list, base::FunctionRef<void(const ast::Item&)> callback) {
  scoped_items(list, ItemScope::File, [&](ItemScope, const ast::Item& item) { callback(item); });
}

void scoped_items(ast::List<ast::Item> list, ItemScope scope,
                  base::FunctionRef<void(ItemScope, const ast::Item&)> callback) {
  const auto stay = [](const ast::Item&) {};
  scoped_items(list, scope, callback, stay);
}

void scoped_items(ast::List<ast::Item> list, ItemScope scope,
                  base::FunctionRef<void(ItemScope, const ast::Item&)> enter,
                  base::FunctionRef<void(const ast::Item&)> leave) {
  for (const ast::Item& item : list) walk_item(item, scope, enter, leave);
}

void body_stmts(const ast::Item& item, base::FunctionRef<void(const ast::Stmt&)> callback) {
  if (const ast::Stmt* body = item.procedure_body()) {
    callback(*body);
  } else if (const ast::Subroutine* subroutine = item.subroutine()) {
    for (const ast::Stmt& stmt : subroutine->body) callback(stmt);
  }
}

bool enters(const ast::Stmt& stmt) { return !stmt.is<ast::AssertionDecl, ast::RandSequence>(); }

void walk_unit_generate_blocks(const LintContext& context, base::FunctionRef<void(const ast::GenBlock&)> callback) {
  for (const ast::Item& unit : context.tree().items) {
    if (!unit.is<ast::ModuleDecl>()) continue;
    for (const ast::Item& item : context.items_inside(unit)) ast::for_each_gen_block(item, callback);
  }
}

const ast::Instantiation* instantiation_of(const ast::Item& item) {
  if (const auto* bind = item.get_if<ast::BindDirective>()) return &bind->inst;
  return item.get_if<ast::Instantiation>();
}

}  // namespace vlog_linter::visit
