#include "vlog_semantic/classes.hpp"

#include "vlog_parser/walk.hpp"

namespace vlog_semantic::classes {
namespace {

namespace ast = vlog_parser::ast;

void collect_into(std::vector<ClassSite>& sites, const ast::Item& item) {
  if (const auto* decl = item.get_if<ast::ClassDecl>()) sites.push_back({.decl = decl, .range = item.range});
  for_each_child_item(item, [&](const ast::Item& child) { collect_into(sites, child); });
}

}  // namespace

std::vector<ClassSite> collect(ast::List<ast::Item> items) {
  std::vector<ClassSite> sites;
  for (const ast::Item& item : items) collect_into(sites, item);
  return sites;
}

}  // namespace vlog_semantic::classes
