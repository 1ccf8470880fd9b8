#include "vlog_linter/lint.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/core.h>

#include "vlog_linter/waived_lines.hpp"
#include "vlog_linter/waiver.hpp"

namespace vlog_linter {
namespace {

bool contains(RuleList rules, const Rule* rule) { return std::ranges::find(rules, rule) != rules.end(); }

// The waivers of one run, from comments and from files.
class Waivers {
 public:
  Waivers(const LintContext& context, const ExternalWaivers& external, WaiverUse& external_use)
      : context_(context), comments_(read_waivers(context)), external_(external), external_use_(external_use) {}

  void drop_waived(std::vector<Violation>& violations) {
    if (comments_.empty() && external_.directives.empty()) return;
    const std::vector<bool> by_comment = waived_by_comments(violations);
    const std::optional<base::Path> path = context_.path() ? std::optional(*context_.path()) : std::nullopt;
    const std::vector<bool> by_file = external_.waive(violations, context_.lines(), path, external_use_);
    std::erase_if(violations, [&](const Violation& violation) {
      const std::size_t index = &violation - violations.data();
      return by_comment[index] || by_file[index];
    });
  }

  // The findings of `unused-waiver`.
  std::vector<Violation> faults(RuleList rules_run) {
    // A waiver for `unused-waiver` is used by waiving one of these very findings, so the first round only marks.
    std::vector<Violation> trial = all_faults(rules_run);
    drop_waived(trial);
    std::vector<Violation> violations = all_faults(rules_run);
    drop_waived(violations);
    return violations;
  }

 private:
  std::vector<bool> waived_by_comments(std::span<const Violation> violations) {
    WaivedLines waived(violations, context_.lines());
    for (InlineWaiver& waiver : comments_) {
      const WaivedLines::Run run = waived.find(waiver.rule, waiver.first_line, waiver.last_line);
      if (run.empty()) continue;
      waived.waive(run);
      waiver.used = true;
    }
    return waived.flags();
  }

  std::vector<Violation> all_faults(RuleList rules_run) const {
    std::vector<Violation> violations;
    Findings findings(rules::UnusedWaiver, violations);
    for (const InlineWaiver& waiver : comments_) {
      const Rule* rule = rule_by_name(waiver.rule);
      if (!waiver.problem.empty()) {
        findings.report(waiver.range, waiver.problem);
      } else if (!rule && waiver.product_prefix) {
        findings.report(waiver.range, fmt::format("waiver names unknown rule `{}`", waiver.rule));
      } else if (!waiver.used && contains(rules_run, rule)) {
        findings.report(waiver.range, fmt::format("unused waiver for `{}`", waiver.rule));
      }
    }
    return violations;
  }

  const LintContext& context_;
  std::vector<InlineWaiver> comments_;
  const ExternalWaivers& external_;
  WaiverUse& external_use_;
};

}  // namespace

LintResult lint_with(const LintContext& context, RuleList rules, const ExternalWaivers& external) {
  LintResult result;
  for (const Rule* rule : rules) {
    Findings findings(*rule, result.violations);
    rule->check(context, findings);
  }

  Waivers waivers(context, external, result.waivers_used);
  waivers.drop_waived(result.violations);
  if (contains(rules, &rules::UnusedWaiver)) {
    std::ranges::move(waivers.faults(rules), std::back_inserter(result.violations));
  }

  std::ranges::stable_sort(result.violations, {},
                           [](const Violation& violation) { return std::tie(violation.range, violation.rule); });
  return result;
}

}  // namespace vlog_linter
