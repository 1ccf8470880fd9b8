// All that the linter can learn about the other files of a project. Each program answers from its own view of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/imports.hpp"
#include "vlog_semantic/interface.hpp"

namespace vlog_linter {

using vlog_semantic::ModuleInterface;

class MentionOracle {
 public:
  // Whether a file other than the one being linted writes the name down, even inside a macro use or a directive.
  virtual bool mentioned_elsewhere(std::string_view name) const = 0;
  // An answer is taken as complete. So there is none for a module that no file declares, that is declared twice
  // in different ways, or whose header cannot be read whole.
  virtual std::optional<ModuleInterface> module_interface(std::string_view name) const = 0;
  // A program that learns the interfaces only after it has linted the files asks for each connection alone whether
  // the module may declare the name: `declares_or_unknown` then replaces the one call of `module_interface` for it.
  virtual bool judges_names_one_by_one() const { return false; }
  // Whether the module's interface is unknown or holds `name` (unescaped) among its ports or parameters (`list`).
  virtual bool declares_or_unknown(std::string_view /*module*/, std::vector<std::string> ModuleInterface::* /*list*/,
                                   std::string_view /*name*/) const {
    return true;
  }
  virtual vlog_semantic::imports::Exports package_exports(std::string_view name) const = 0;
  // Whether a file that includes this one, or includes a file that does, imports with `::*` a package that no file
  // of the project declares: names declared nowhere may then reach this one. No, unless the program can tell.
  virtual bool included_after_unknown_import() const { return false; }
  // Whether a file includes this one inside a class body, or includes a file so included: the tasks and functions
  // at its top level are then that class's methods. No, unless the program can tell.
  virtual bool included_in_class() const { return false; }

 protected:
  ~MentionOracle() = default;
};

// Without an oracle every package is unknown.
class OracleExports final : public vlog_semantic::imports::PackageExports {
 public:
  explicit OracleExports(const MentionOracle* oracle) : oracle_(oracle) {}

  vlog_semantic::imports::Exports exports(std::string_view package) const override {
    return oracle_ ? oracle_->package_exports(package) : vlog_semantic::imports::Exports{};
  }

 private:
  const MentionOracle* oracle_;
};

}  // namespace vlog_linter
