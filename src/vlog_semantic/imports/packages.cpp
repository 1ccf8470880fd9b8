#include "vlog_semantic/imports/packages.hpp"

#include <algorithm>

#include <fmt/core.h>

namespace vlog_semantic::imports {

base::Result<void> Packages::require(std::string_view package) {
  const ExportsKind kind = get(package).kind;
  if (kind == ExportsKind::Names) return {};
  if (kind == ExportsKind::Ambiguous) {
    return base::fail(fmt::format(
        "the package `{}` is declared more than once, so tarvex cannot tell which names it provides.", package));
  }
  return base::fail(fmt::format(
      "no file tarvex can see declares the package `{}`, so it cannot tell which names it provides.", package));
}

bool Packages::provides(std::string_view package, std::string_view name) {
  const Package& known = get(package);
  if (!known.body) return known.listed.contains(name);
  return reader_.lookup().in_package(*known.body, reader_.name(name), resolve::Want::Member).has_value();
}

const Packages::Package& Packages::get(std::string_view name) {
  if (!packages_.contains(name)) packages_.insert(name, read(name));
  return *packages_.find(name);
}

Packages::Package Packages::read(std::string_view name) {
  std::optional<ScopeId> body;
  for (const SymbolId id : model_.symbols_named(name)) {
    const Symbol& symbol = model_.symbols[id];
    if (symbol.kind != SymbolKind::Package || symbol.scope != RootScope) continue;
    if (std::exchange(body, symbol.body_scope)) return {.kind = ExportsKind::Ambiguous};
  }
  if (body) return {.kind = ExportsKind::Names, .complete = is_all_visible(*body), .body = body};

  const Exports exports = exports_.exports(name);
  Package package{.kind = exports.kind};
  for (const std::string& listed : exports.names) package.listed.insert(texts_.copy_text(listed));
  return package;
}

// Whether the model could read all of a package and of those that it re-exports from.
bool Packages::is_all_visible(ScopeId body) const {
  base::FlatSet<ScopeId> queue;
  queue.insert(body);
  const auto is_in_file = [&](const PackagePaths::Path& path) {
    if (path.package) queue.insert(*path.package);
    return path.package.has_value();
  };
  for (std::uint32_t next = 0; next < queue.size(); ++next) {
    const ScopeId id = queue.at_position(next).key;
    if (model_.scopes[id].has_include || model_.scopes[id].has_hidden) return false;
    const PackagePaths* paths = model_.storage->reexports.find(id);
    if (!paths) continue;
    if (!std::ranges::all_of(paths->wildcards, is_in_file)) return false;
    for (const auto& named : paths->named) {
      if (!std::ranges::all_of(named.value, is_in_file)) return false;
    }
  }
  return true;
}

}  // namespace vlog_semantic::imports
