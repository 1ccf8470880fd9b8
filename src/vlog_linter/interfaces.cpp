#include "vlog_linter/interfaces.hpp"

#include <algorithm>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/visit.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_linter::interfaces {
namespace {

bool has_whole_header(const ast::ModuleDecl& unit) {
  return is_readable(unit.ports.ansi, unit.ports.directives) &&
         is_readable(unit.ports.non_ansi, unit.ports.directives) &&
         (!unit.params || is_readable(unit.params->params, unit.params->directives));
}

std::vector<std::string> port_names(const ast::PortList& ports) {
  std::vector<std::string> names;
  for (const ast::AnsiPort& port : parsed(ports.ansi)) names.emplace_back(port.name.text);
  for (const ast::NonAnsiPort& port : parsed(ports.non_ansi)) names.emplace_back(port.name.text);
  return names;
}

std::vector<std::string> parameter_names(const ast::ModuleDecl& unit) {
  std::vector<std::string> names;
  if (unit.params) {
    walk_parameters(*unit.params, [&](const Parameter& parameter) {
      if (parameter.keyword == Kw::Parameter) names.emplace_back(parameter.name.text);
    });
  }
  for (const ast::Item& item : unit.items) {
    const auto* decl = item.get_if<ast::ParamDecl>();
    if (!decl || decl->keyword != Kw::Parameter) continue;
    for (const ast::Declarator& declarator : decl->declarators) names.emplace_back(declarator.name.text);
  }
  return names;
}

}  // namespace

std::optional<ModuleInterface> interface_of(const ast::ModuleDecl& unit) {
  if (!has_whole_header(unit)) return std::nullopt;
  // Behind a parameter port list, a `parameter` of the body cannot be overridden.
  if (!unit.params && std::ranges::any_of(unit.items, may_hide_declarations)) return std::nullopt;
  ModuleInterface interface{port_names(unit.ports), parameter_names(unit)};
  if (std::ranges::any_of(interface.ports, is_macro_name)) return std::nullopt;
  if (std::ranges::any_of(interface.parameters, is_macro_name)) return std::nullopt;
  return interface;
}

std::vector<ModuleEntry> module_interfaces(const ast::SourceFile& tree) {
  std::vector<ModuleEntry> entries;
  visit::items(tree.items, [&](const ast::Item& item) {
    if (const auto* unit = item.get_if<ast::ModuleDecl>()) {
      entries.push_back({std::string(unit->name.text), interface_of(*unit)});
    }
  });
  return entries;
}

std::vector<PackageEntry> package_exports_in(const base::Path& path, const ast::SourceFile& tree,
                                             const TokenList& tokens) {
  namespace workspace = vlog_semantic::workspace;
  if (std::ranges::none_of(tree.items, &ast::Item::is<ast::PackageDecl>)) return {};

  // Going through an index of this one file gives the answers that the servers give from theirs.
  std::vector<workspace::FileFacts> records;
  records.push_back(workspace::FileFacts::from_analysis(path, tokens, tree, vlog_semantic::analyze(tree)));
  const workspace::WorkspaceIndex index(std::move(records));

  std::vector<PackageEntry> entries;
  for (const workspace::NamedDef& package : index.units_of(vlog_semantic::SymbolKind::Package)) {
    PackageEntry& entry = entries.emplace_back(PackageEntry{std::string(package.name)});
    if (index.tables().reexports.contains(package.name)) continue;
    entry.exports.emplace();
    for (const auto& [name, defs] : index.members_of(package.name)) entry.exports->push_back(name);
  }
  return entries;
}

}  // namespace vlog_linter::interfaces
