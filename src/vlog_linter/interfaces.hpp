// What other files may ask about one file. A program's MentionOracle answers from these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "vlog_linter/oracle.hpp"
#include "vlog_linter/syntax.hpp"

namespace vlog_linter::interfaces {

struct ModuleEntry {
  std::string name;
  std::optional<ModuleInterface> interface;
};

// One for each module, interface and program, nested ones included, in source order.
std::vector<ModuleEntry> module_interfaces(const ast::SourceFile& tree);

struct PackageEntry {
  std::string name;
  std::optional<std::vector<std::string>> exports;  // ascending; none when it passes on names of other packages
};

// One for each package declaration, in name order. A file without one costs next to nothing.
std::vector<PackageEntry> package_exports_in(const base::Path& path, const ast::SourceFile& tree,
                                             const TokenList& tokens);

}  // namespace vlog_linter::interfaces
