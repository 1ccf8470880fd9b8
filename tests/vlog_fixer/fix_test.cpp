#include "vlog_fixer/fix.hpp"

#include <gmock/gmock.h>

namespace vlog_fixer {
namespace {

using namespace vlog_linter;

const std::string Module = "module m;\n  wire a;\nendmodule\n";

// A linter whose one rule offers the same edit for as long as the text holds `from`.
struct Offering {
  std::string from;
  std::string to;

  LintResult operator()(const ParsedSource& source) const {
    LintResult result;
    const std::size_t at = source.text().find(from);
    if (at == std::string_view::npos) return result;
    const auto start = static_cast<std::uint32_t>(at);
    const TextRange range{start, static_cast<std::uint32_t>(start + from.size())};
    result.violations.push_back({.message = "offered", .fix = Fix{{{range, to}}}, .rule = "no-tabs", .range = range});
    return result;
  }
};

TEST(FixText, FixesUntilNothingIsLeftToFix) {
  const Offering offering{"wire", "logic"};
  const auto fixed =
      fix_text(ParsedSource::parse(Module + "module n;\n  wire b;\nendmodule\n"), offering, Applicability::Safe);
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->text, "module m;\n  logic a;\nendmodule\nmodule n;\n  logic b;\nendmodule\n");
  EXPECT_EQ(fixed->fixed, 2);
  EXPECT_TRUE(fixed->lint.violations.empty());
}

TEST(FixText, GivesUpAfterTenPasses) {
  // Each pass finds the `a` that the previous one wrote.
  const auto fixed = fix_text(ParsedSource::parse(Module), Offering{"a;", "aa;"}, Applicability::Safe);
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->fixed, 10);
  EXPECT_THAT(fixed->text, testing::HasSubstr(std::string(11, 'a') + ";"));
  EXPECT_EQ(fixed->lint.violations.size(), 1);
}

TEST(FixText, RefusesATextThatParsesWorse) {
  const std::pair<Offering, std::string> cases[] = {
      {{"endmodule", ""}, "its fixes would leave 1 parse errors where it had 0"},
      {{"wire a;", "/* wire a;"}, "its fixes would leave 1 parse errors where it had 0"},
  };
  for (const auto& [offering, refusal] : cases) {
    const auto fixed = fix_text(ParsedSource::parse(Module), offering, Applicability::Safe);
    EXPECT_EQ(fixed, base::fail(refusal)) << offering.to;
  }
  // A file that had errors may keep them, but gets no more.
  const std::string broken = "module n;\n  assign = 1;\nendmodule\n";
  EXPECT_TRUE(fix_text(ParsedSource::parse(broken + Module), Offering{"wire", "logic"}, Applicability::Safe));
  EXPECT_EQ(fix_text(ParsedSource::parse(broken + Module), Offering{"wire a;", "wire a"}, Applicability::Safe),
            base::fail("its fixes would leave 2 parse errors where it had 1"));
}

TEST(FixText, NeverFixesATextThatDoesNotLex) {
  const auto fixed = fix_text(ParsedSource::parse(Module + "/* open"), Offering{"wire", "logic"}, Applicability::Safe);
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->fixed, 0);
  EXPECT_EQ(fixed->text, Module + "/* open");
  EXPECT_EQ(fixed->lint.violations.size(), 1);
}

TEST(FixText, AnUnsafeFixWaitsForPermission) {
  const Offering offering{"wire", "logic"};
  const auto unsafe = [&](const ParsedSource& source) {
    LintResult result = offering(source);
    for (Violation& violation : result.violations) violation.fix->applicability = Applicability::Unsafe;
    return result;
  };
  EXPECT_EQ(fix_text(ParsedSource::parse(Module), unsafe, Applicability::Safe)->fixed, 0);
  EXPECT_EQ(fix_text(ParsedSource::parse(Module), unsafe, Applicability::Unsafe)->fixed, 1);
}

}  // namespace
}  // namespace vlog_fixer
