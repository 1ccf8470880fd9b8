#include "tarvex_server/features/lint_snapshot.hpp"

namespace tarvex_server::features::lint_snapshot {

bool operator==(const Key& one, const Key& other) {
  return one.has_oracle == other.has_oracle && one.rules == other.rules && one.options == other.options &&
         one.line_length == other.line_length && one.indent == other.indent && one.waiver_files == other.waiver_files;
}

Read Slot::read_or(const Key& key, base::FunctionRef<std::vector<vlog_linter::Violation>()> compute) {
  {
    const std::lock_guard guard(lock_);
    if (held_ && held_->key == key) return {held_->findings, true};
  }
  Findings findings = std::make_shared<const std::vector<vlog_linter::Violation>>(compute());
  const std::lock_guard guard(lock_);
  held_ = Held{key, findings};
  return {std::move(findings), false};
}

void Slot::clear() {
  const std::lock_guard guard(lock_);
  held_.reset();
}

bool Slot::holds() const {
  const std::lock_guard guard(lock_);
  return held_.has_value();
}

FenceCell::Regions FenceCell::of(std::string_view text) {
  const bool computed = !regions_;
  if (computed) regions_ = vlog_formatter::fence::protected_regions(text);
  return {*regions_, computed};
}

}  // namespace tarvex_server::features::lint_snapshot
