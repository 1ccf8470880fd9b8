#include "tarvex_server/features/lint_snapshot.hpp"

namespace tarvex_server::features::lint_snapshot {

bool operator==(const Key& one, const Key& other) {
  return one.has_oracle == other.has_oracle && one.rules == other.rules && one.options == other.options &&
         one.line_length == other.line_length && one.indent == other.indent && one.waiver_files == other.waiver_files;
}

Read read_or(const state::LintSlot& slot, const Key& key,
             base::FunctionRef<std::vector<vlog_linter::Violation>()> compute) {
  if (const state::LintSlot::Held held = slot.get(); held && held->key == key) return {held->findings, true};
  Findings findings = std::make_shared<const std::vector<vlog_linter::Violation>>(compute());
  // Only one set-up is held: the new one replaces the old.
  slot.clear();
  slot.read_or([&] { return std::make_shared<const LintSnapshot>(LintSnapshot{key, findings}); });
  return {std::move(findings), false};
}

}  // namespace tarvex_server::features::lint_snapshot
