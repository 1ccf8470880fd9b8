// Linting one file of a check run, or the text of standard input.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex/check/census.hpp"
#include "tarvex/check/report.hpp"
#include "tarvex/gather.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_linter/options.hpp"

namespace tarvex {

// The rules of one configuration, with their options: the same for every file that it governs.
struct Ruleset {
  std::vector<const vlog_linter::Rule*> rules;
  vlog_linter::RuleOptions options;
};

// How one text is linted, and each version of it that `--fix` makes. All of it is borrowed and shared by the
// workers.
struct TextLint {
  const base::Path* path;  // for waivers by location; null for unnamed standard input
  const Settings& settings;
  const Ruleset& ruleset;
  const vlog_linter::ExternalWaivers& waivers;
  const Census* census;                                 // null unless the run looks beyond each file
  std::span<const std::string_view> own_words = {};     // of the file, as the census read them
  const vlog_linter::MentionOracle* assumed = nullptr;  // answers in place of the census's, while it is made

  vlog_linter::LintResult operator()(const vlog_linter::ParsedSource& source) const;
};

struct FixPolicy {
  bool fix = false;
  bool unsafe = false;
  tarvex_core::Waits* waits = nullptr;  // the run's, when it fixes
};

// Reads the file, lints it and, as asked, fixes and writes it. Whatever goes wrong is the report's error.
Report lint_file(const Job& job, const TextLint& lint, FixPolicy policy);

// Reads the file and lints it, without fixes, handing its parse to `learn` first. None when anything threw: the
// caller then goes the way of `lint_file`.
std::optional<Report> lint_file_once(const Job& job, const TextLint& lint,
                                     base::FunctionRef<void(const vlog_linter::ParsedSource&)> learn);

// Standard input is never fixed.
Report lint_stdin(std::string name, std::string_view text, const TextLint& lint);

}  // namespace tarvex
