#include "vlog_linter/interfaces.hpp"

#include <algorithm>

#include "vlog_linter/visit.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_linter::interfaces {

std::vector<ModuleEntry> module_interfaces(const ast::SourceFile& tree) {
  std::vector<ModuleEntry> entries;
  visit::items(tree.items, [&](const ast::Item& item) {
    if (const auto* unit = item.get_if<ast::ModuleDecl>()) {
      entries.push_back({std::string(unit->name.text), vlog_semantic::interface_of(*unit)});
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
