// Which names the packages that a file imports provide.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/arena.hpp"
#include "base/flat_map.hpp"
#include "vlog_semantic/imports.hpp"
#include "vlog_semantic/resolve/reader.hpp"

namespace vlog_semantic::imports {

// Asks about each package once.
class Packages {
 public:
  Packages(const Semantics& model, const PackageExports& exports) : model_(model), exports_(exports), reader_(model) {}

  // Fails with the sentence that says why its names cannot be told.
  base::Result<void> require(std::string_view package);
  bool is_known(std::string_view package) { return get(package).kind != ExportsKind::Unknown; }
  // Whether it can have no names but those that `provides` admits. The list for a package of another file lacks
  // what it gets from an include or a macro, which is how most class libraries are built.
  bool is_complete(std::string_view package) { return get(package).complete; }
  bool provides(std::string_view package, std::string_view name);

  resolve::Reader& reader() { return reader_; }

 private:
  struct Package {
    ExportsKind kind = ExportsKind::Unknown;
    bool complete = false;
    std::optional<ScopeId> body;             // when this file declares it
    base::FlatSet<std::string_view> listed;  // otherwise
  };

  const Package& get(std::string_view name);
  Package read(std::string_view name);
  bool is_all_visible(ScopeId body) const;

  const Semantics& model_;
  const PackageExports& exports_;
  resolve::Reader reader_;
  base::FlatMap<std::string_view, Package> packages_;
  base::Arena texts_;
};

}  // namespace vlog_semantic::imports
