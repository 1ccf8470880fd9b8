// The findings of an open document, kept with the set-up they were found under.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex_server/state/lint_slot.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/violation.hpp"

namespace tarvex_server::features::lint_snapshot {

// Shared by the slot and everyone who asked; never changed.
using Findings = std::shared_ptr<const std::vector<vlog_linter::Violation>>;

struct WaiverText {
  base::Path path;
  std::string text;

  friend bool operator==(const WaiverText&, const WaiverText&) = default;
};

// Everything besides the document's own text that decides its findings.
struct Key {
  std::vector<std::string_view> rules;  // names of the registry, in the run's order
  std::vector<WaiverText> waiver_files;
  vlog_linter::RuleOptions options;
  std::uint64_t line_length = 0;
  std::uint64_t indent = 0;
  bool has_oracle = false;

  // The fields that change most often come first.
  friend bool operator==(const Key& one, const Key& other);
};

struct Read {
  Findings findings;
  bool hit = false;
};

// The held findings when `slot` was filled under `key`, else those of `compute`, which the slot then holds instead.
// The slot's lock is never held while `compute` runs.
Read read_or(const state::LintSlot& slot, const Key& key,
             base::FunctionRef<std::vector<vlog_linter::Violation>()> compute);

}  // namespace tarvex_server::features::lint_snapshot

namespace tarvex_server::features {

// What a document's lint slot holds: the findings of the last run, and the set-up they were found under.
struct LintSnapshot {
  lint_snapshot::Key key;
  lint_snapshot::Findings findings;
};

}  // namespace tarvex_server::features
