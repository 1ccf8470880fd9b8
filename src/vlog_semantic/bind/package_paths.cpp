#include <algorithm>

#include "vlog_semantic/bind/bind.hpp"

namespace vlog_semantic::bind {
namespace {

class Indexer {
 public:
  Indexer(const Semantics& model, const NameTable& names) : names_(names) {
    for (const SymbolId id : model.scopes[RootScope].symbols) {
      const Symbol& symbol = model.symbols[id];
      if (symbol.kind == SymbolKind::Package) packages_.insert(symbol.name, *symbol.body_scope);
    }
  }

  PackagePaths arrange(std::span<const Import> written) const {
    PackagePaths paths;
    base::FlatSet<std::uint64_t> seen;
    for (const Import& import : written) {
      const NameId item = names_.find(import.item).id;
      if (!seen.insert(base::pair_key(names_.find(import.package).id, item))) continue;
      (import.is_wildcard() ? paths.wildcards : paths.named[item])
          .push_back({.written = import, .package = packages_.get(import.package), .order = seen.size()});
    }
    return paths;
  }

 private:
  const NameTable& names_;
  base::FlatMap<std::string_view, ScopeId> packages_;
};

std::vector<Import> passed_on(const Scope& package) {
  std::vector<Import> paths;
  bool has_imports = false;
  for (const Import& path : package.exports) {
    if (path.package != "*") {
      paths.push_back(path);
    } else if (!std::exchange(has_imports, true)) {
      paths.insert(paths.end(), package.imports.begin(), package.imports.end());
    }
  }
  return paths;
}

}  // namespace

void index_package_paths(const Semantics& model, Storage& storage) {
  const Indexer indexer(model, storage.names);
  for (const ScopeId id : model.scopes.ids()) {
    const Scope& scope = model.scopes[id];
    if (!scope.imports.empty()) storage.imports.insert(id, indexer.arrange(scope.imports));
    if (!scope.exports.empty()) storage.reexports.insert(id, indexer.arrange(passed_on(scope)));
  }
}

}  // namespace vlog_semantic::bind
