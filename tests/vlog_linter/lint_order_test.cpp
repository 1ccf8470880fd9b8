// The findings of a run come out by range, then by rule, and in the order of reporting where both are the same,
// however the rules interleave or scramble what they report.
#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vlog_linter/lint.hpp"

namespace vlog_linter {
namespace {

// What each of three rules reports, by start offset, in the order it reports it.
std::array<std::vector<std::uint32_t>, 3> reported_offsets;

template <std::size_t Rule>
void report_listed(const LintContext&, Findings& findings) {
  for (std::size_t at = 0; at < reported_offsets[Rule].size(); ++at) {
    const std::uint32_t start = reported_offsets[Rule][at];
    findings.report(TextRange{start, start + 1}, fmt::format("{} {}", Rule, at));
  }
}

// Named out of their order in the run, so that a tie of ranges is broken by name and not by the run's order.
const Rule Second{.name = "order-b", .check = report_listed<0>};
const Rule First{.name = "order-a", .check = report_listed<1>};
const Rule Third{.name = "order-c", .check = report_listed<2>};

// The offsets that the rules report, in the order in which they run.
struct OrderCase {
  std::string title;
  std::vector<std::uint32_t> second, first, third;
};

std::vector<std::uint32_t> counting(std::uint32_t from, std::uint32_t to, std::int32_t step) {
  std::vector<std::uint32_t> offsets;
  for (std::int64_t at = from; step > 0 ? at < to : at > to; at += step) offsets.push_back(at);
  return offsets;
}

TEST(LintOrder, FindingsComeByRangeThenRuleThenAsReported) {
  const std::vector<OrderCase> cases = {
      {"nothing found", {}, {}, {}},
      {"one rule in order", counting(0, 200, 2), {}, {}},
      {"three rules in order, interleaved", counting(0, 300, 3), counting(1, 300, 3), counting(0, 300, 5)},
      {"one rule out of order in places", {5, 9, 2, 3, 40, 1, 7, 7, 6, 100, 0}, {}, {}},
      {"one rule backwards, a run for every finding", counting(399, 0, -1), {}, {}},
      {"the same range from every rule, and twice from one", {10, 10, 4}, {10, 4}, {4, 10, 10}},
      {"a lone last run", counting(0, 50, 1), counting(0, 50, 1), {25}},
  };
  const std::string text(400, '\n');
  const ParsedSource source = ParsedSource::parse(text);
  const std::vector<const Rule*> rules = {&Second, &First, &Third};
  for (const OrderCase& test : cases) {
    SCOPED_TRACE(test.title);
    reported_offsets = {test.second, test.first, test.third};
    const std::vector<Violation> found = lint_with(LintContext(source), rules).violations;

    // Every finding as reported, rule by rule, then put in order as the contract says.
    std::vector<std::tuple<std::uint32_t, std::string_view, std::string>> expected;
    for (const Rule* rule : rules) {
      const std::size_t index = rule == &Second ? 0 : rule == &First ? 1 : 2;
      for (std::size_t at = 0; at < reported_offsets[index].size(); ++at)
        expected.emplace_back(reported_offsets[index][at], rule->name, fmt::format("{} {}", index, at));
    }
    std::ranges::stable_sort(expected, [](const auto& one, const auto& other) {
      return std::tie(std::get<0>(one), std::get<1>(one)) < std::tie(std::get<0>(other), std::get<1>(other));
    });
    std::vector<std::tuple<std::uint32_t, std::string_view, std::string>> got;
    for (const Violation& violation : found) got.emplace_back(violation.range.start, violation.rule, violation.message);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace vlog_linter
