#include "vlog_linter/lint.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/core.h>

#include "vlog_linter/waived_lines.hpp"
#include "vlog_linter/waiver.hpp"

namespace vlog_linter {
namespace {

bool contains(RuleList rules, const Rule* rule) { return std::ranges::find(rules, rule) != rules.end(); }

bool reported_before(const Violation& one, const Violation& other) {
  return std::tie(one.range, one.rule) < std::tie(other.range, other.rule);
}

// A rule reports as it walks the text, so the findings come as a few runs already in order, one or so a rule.
// Merged run into run, a file with a finding on every line is put in order in one pass over them, where sorting
// it afresh moved every finding once for each halving. The order is the stable sort's; with many runs, that sort.
void order_findings(std::vector<Violation>& violations) {
  constexpr std::size_t MostRuns = 64;
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 1; at < violations.size(); ++at) {
    if (!reported_before(violations[at], violations[at - 1])) continue;
    if (starts.size() == MostRuns) {
      std::ranges::stable_sort(violations, reported_before);
      return;
    }
    starts.push_back(at);
  }
  starts.push_back(violations.size());
  const auto at = [&](std::size_t index) { return violations.begin() + static_cast<std::ptrdiff_t>(index); };
  // Neighbours merge pairwise until one run is left; a run without a partner waits for the next round.
  while (starts.size() > 2) {
    std::vector<std::size_t> merged;
    for (std::size_t run = 0; run + 1 < starts.size(); run += 2) {
      merged.push_back(starts[run]);
      if (run + 2 < starts.size())
        std::inplace_merge(at(starts[run]), at(starts[run + 1]), at(starts[run + 2]), reported_before);
    }
    merged.push_back(starts.back());
    starts = std::move(merged);
  }
}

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
  // Room for a finding on every line, as a file with blanks at the ends of its lines has: its list is then written
  // once, where growing it by doubling copied it into fresh pages each time. Room left unused is never touched, and
  // a list that fills less than half of it is given a block of its own size at the end.
  result.violations.reserve(context.lines().line_starts().size());
  for (const Rule* rule : rules) {
    Findings findings(*rule, result.violations);
    rule->check(context, findings);
  }

  Waivers waivers(context, external, result.waivers_used);
  waivers.drop_waived(result.violations);
  if (contains(rules, &rules::UnusedWaiver)) {
    std::ranges::move(waivers.faults(rules), std::back_inserter(result.violations));
  }

  order_findings(result.violations);
  if (result.violations.size() < result.violations.capacity() / 2) result.violations.shrink_to_fit();
  return result;
}

}  // namespace vlog_linter
