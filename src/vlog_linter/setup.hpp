// A lint run's set-up from a configuration, as every program builds it: the names that select and ignore rules, the
// rules chosen from them, their options and the waiver files. How a program meets a problem in them is a parameter:
// the command line and the agent refuse the set-up at the first, the language server tells each and keeps every
// good entry.
//
//     const auto setup = lint_setup(config, {.sight = Sight::Project, .on_problem = OnProblem::Refuse});
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "tarvex_core/config.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace vlog_linter {

enum class OnProblem : std::uint8_t {
  // The first of: a word of the selection that names nothing, a bad option entry, a waiver file's problem.
  Refuse,
  // Each problem is a sentence, in the order options, selection, waiver files, and the rest still holds.
  Tell,
};

// Which part of the set-up refused it, for a program that says more about one of them.
struct SetupRefusal {
  enum class Part : std::uint8_t { Selection, Options, Waivers };
  Part part;
  std::string message;
};

struct SetupRequest {
  // The program's own lists, each of which wins over the configuration's when it is not empty.
  std::span<const std::string> select, ignore;
  // What the run can see; the rules are chosen only when it is given. A program that layers settings of its own on
  // the selection chooses them itself from `LintSetup::select` and `ignore`.
  std::optional<Sight> sight;
  // False when the program reads the waiver files of its whole run together.
  bool waivers = true;
  Repeats repeats = Repeats::ReadEach;
  OnProblem on_problem = OnProblem::Refuse;
};

struct LintSetup {
  std::vector<std::string> select, ignore;  // the names in force, each naming a rule or a severity class
  std::vector<const Rule*> rules;           // in the order `select` first names them, when chosen
  RuleOptions options;
  ExternalWaivers waivers;
  std::vector<std::string> problems;  // those told
};

base::Result<LintSetup, SetupRefusal> lint_setup(const tarvex_core::FileConfig& config, const SetupRequest& request);

}  // namespace vlog_linter
