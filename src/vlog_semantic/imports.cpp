#include "vlog_semantic/imports.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "vlog_parser/walk.hpp"
#include "vlog_semantic/imports/reach.hpp"

namespace vlog_semantic::imports {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::TokenList;

bool is_container(const Scope& scope) {
  return is_any_of(scope.kind, ScopeKind::Unit, ScopeKind::Package, ScopeKind::Class);
}

std::optional<ast::List<ast::Item>> body_of(const ast::Item& item) {
  if (const auto* unit = item.get_if<ast::ModuleDecl>()) return unit->items;
  if (const auto* package = item.get_if<ast::PackageDecl>()) return package->items;
  if (const auto* declared = item.get_if<ast::ClassDecl>()) return declared->items;
  return std::nullopt;
}

void add_import_scopes(const ast::Item& item, const Semantics& model, std::vector<ImportScope>& scopes) {
  if (const std::optional<ast::List<ast::Item>> body = body_of(item)) {
    // A generate block without `begin` has the same range, but was opened earlier.
    scopes.push_back({.items = *body, .range = item.range, .scope = *model.scope_at(item.range.start)});
  }
  for_each_child_item(item, [&](const ast::Item& child) { add_import_scopes(child, model, scopes); });
}

// The imports that a package passes on to its own importers.
class Exported {
 public:
  explicit Exported(std::span<const Import> exports) {
    for (const Import& path : exports) paths_.emplace_back(path.package, path.item);
    std::ranges::sort(paths_);
  }

  bool covers(const Import& path) const {
    const auto first_of_package = std::ranges::lower_bound(paths_, Path(path.package, ""));
    if (path.is_wildcard() && first_of_package != paths_.end() && first_of_package->first == path.package) return true;
    return has("*", "") || has(path.package, "") || has(path.package, path.item);
  }

 private:
  using Path = std::pair<std::string_view, std::string_view>;

  bool has(std::string_view package, std::string_view item) const {
    return std::ranges::binary_search(paths_, Path(package, item));
  }

  std::vector<Path> paths_;
};

Mark wildcard_mark(std::string_view package, const Reach& reach, Packages& packages) {
  Mark mark = packages.is_complete(package) ? Mark() : reach.unexplained;
  for (const auto& name : reach.names) {
    if (!mark.sure && packages.provides(package, name.key)) mark.add(name.value);
  }
  return mark;
}

base::Result<std::vector<ImportUse>> usage_of(const Semantics& model, const TokenList& tokens, ScopeId id,
                                              Packages& packages) {
  if (!model.scopes.contains(id))
    return base::fail(std::string("tarvex lost track of the scope whose imports it was reading."));
  const Scope& scope = model.scopes[id];
  std::vector<ImportUse> uses;
  if (scope.imports.empty()) return uses;
  TRY(require_plain_text(model, tokens, id));
  for (const Import& path : scope.imports) TRY(packages.require(path.package));

  const Reach reach = reach_of(model, tokens, id, packages);
  const Exported exported(scope.exports);
  const bool is_meant_for_inclusion = id == RootScope && std::ranges::none_of(model.scopes, is_container);
  base::FlatMap<std::string_view, Mark> wildcards;
  for (const Import& path : scope.imports) {
    if (path.is_wildcard() && !wildcards.contains(path.package))
      wildcards.insert(path.package, wildcard_mark(path.package, reach, packages));
    const Mark mark = (path.is_wildcard() ? wildcards.get(path.package) : reach.names.get(path.item)).value_or(Mark());
    const bool used = mark.sure || is_meant_for_inclusion || exported.covers(path) ||
                      (reach.has_wildcard_connection && !path.is_wildcard());
    if (!used && mark.unsure) {
      return base::fail(
          fmt::format("`{}` may be inherited from `{}`, which another file declares, so tarvex cannot tell whether an "
                      "import provides it.",
                      mark.unsure->name, mark.unsure->resolution.base()));
    }
    uses.push_back({.package = path.package, .item = path.item, .range = path.package_range, .used = used});
  }
  return uses;
}

bool is_unused(const ast::ImportPath& path, std::span<const ImportUse> uses) {
  const auto use = std::ranges::lower_bound(uses, path.package.range, {}, &ImportUse::range);
  return use != uses.end() && use->range == path.package.range && !use->used;
}

}  // namespace

std::vector<ImportScope> import_scopes(ast::List<ast::Item> items, const Semantics& model) {
  std::vector<ImportScope> scopes{{.items = items, .range = model.scopes[RootScope].range, .scope = RootScope}};
  for (const ast::Item& item : items) add_import_scopes(item, model, scopes);
  return scopes;
}

base::Result<std::vector<ImportUse>> import_usage(const Semantics& model, const TokenList& tokens, ScopeId scope,
                                                  const PackageExports& exports) {
  Packages packages(model, exports);
  return usage_of(model, tokens, scope, packages);
}

std::vector<UnusedImport> unused_imports(ast::List<ast::Item> items, const Semantics& model, const TokenList& tokens,
                                         const PackageExports& exports) {
  Packages packages(model, exports);
  std::vector<UnusedImport> unused;
  for (const ImportScope& scope : import_scopes(items, model)) {
    const base::Result<std::vector<ImportUse>> uses = usage_of(model, tokens, scope.scope, packages);
    if (!uses) continue;
    for (const ast::Item& item : scope.items) {
      const auto* import = item.get_if<ast::Import>();
      if (!import ||
          !std::ranges::all_of(import->paths, [&](const ast::ImportPath& path) { return is_unused(path, *uses); }))
        continue;
      unused.push_back({.range = item.range});
      for (const ast::ImportPath& path : import->paths)
        unused.back().paths.push_back(fmt::format("{}::{}", path.package.text, path.item.text));
    }
  }
  std::ranges::sort(unused, {}, &UnusedImport::range);
  return unused;
}

}  // namespace vlog_semantic::imports
