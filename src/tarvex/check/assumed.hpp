// The answers a file's lint takes for granted while the census is still being made, kept to be checked once it is
// complete. Nearly every answer is the one taken, so most files are read, parsed and linted only once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarvex/check/census.hpp"
#include "vlog_linter/oracle.hpp"

namespace tarvex {

// Another file writes every name that is asked about, no file that includes this one imports a package that the
// run cannot see or includes it inside a class body, and a module declares every name that a connection gives it.
// Anything else is not answered. Used by one worker, for one file.
class Assumed final : public vlog_linter::MentionOracle {
 public:
  bool mentioned_elsewhere(std::string_view name) const override;
  // Not answered: the lint is then repeated.
  std::optional<vlog_linter::ModuleInterface> module_interface(std::string_view name) const override;
  vlog_semantic::imports::Exports package_exports(std::string_view name) const override;
  bool included_after_unknown_import() const override;
  bool included_in_class() const override;
  bool judges_names_one_by_one() const override { return true; }
  bool declares_or_unknown(std::string_view module, std::vector<std::string> vlog_linter::ModuleInterface::* list,
                           std::string_view name) const override;

  // Whether the census gives every answer that was taken; `elsewhere` is the file's true oracle.
  bool hold(const Census& census, const Elsewhere& elsewhere) const;

 private:
  using List = std::vector<std::string> vlog_linter::ModuleInterface::*;

  // The names asked of one list of the modules' interfaces, a line `module name` each: no unescaped name holds a
  // blank, and no name a line break.
  struct Asked {
    List list;
    std::string connections;
  };

  // Lines of text, the least a question can cost: a file of many instances asks tens of thousands.
  mutable std::string mentioned_;
  mutable std::vector<Asked> asked_;
  mutable bool asked_inclusion_ = false;
  mutable bool asked_class_ = false;
  mutable bool unanswered_ = false;
};

}  // namespace tarvex
