#include "vlog_semantic/instantiations.hpp"

#include "vlog_parser/walk.hpp"

namespace vlog_semantic::instantiations {
namespace {

namespace ast = vlog_parser::ast;

// Calls back with each item and the innermost design unit that is or holds it. Classes hold nothing of interest.
void visit(const ast::Item& item, std::optional<UnitDecl> unit,
           base::FunctionRef<void(const ast::Item&, const std::optional<UnitDecl>&)> callback) {
  if (item.is<ast::ClassDecl>()) return;
  if (const auto* decl = item.get_if<ast::ModuleDecl>()) unit = UnitDecl{.decl = decl, .range = item.range};
  callback(item, unit);
  for_each_child_item(item, [&](const ast::Item& child) { visit(child, unit, callback); });
}

}  // namespace

std::vector<Site> walk(ast::List<ast::Item> items, std::optional<UnitDecl> unit) {
  std::vector<Site> sites;
  for (const ast::Item& top : items) {
    visit(top, unit, [&](const ast::Item& item, const std::optional<UnitDecl>& around) {
      const auto* bind = item.get_if<ast::BindDirective>();
      const ast::Instantiation* instantiation = bind ? &bind->inst : item.get_if<ast::Instantiation>();
      if (instantiation) sites.push_back({.instantiation = instantiation, .unit = around});
    });
  }
  return sites;
}

std::vector<UnitDecl> collect(ast::List<ast::Item> items) {
  std::vector<UnitDecl> units;
  for (const ast::Item& top : items) {
    visit(top, std::nullopt, [&](const ast::Item& item, const std::optional<UnitDecl>& unit) {
      if (item.is<ast::ModuleDecl>()) units.push_back(*unit);
    });
  }
  return units;
}

}  // namespace vlog_semantic::instantiations
