#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace vlog_linter {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

std::vector<std::string_view> rules_of(const ExternalWaivers& waivers) {
  std::vector<std::string_view> rules;
  for (const ExternalWaivers::Directive& directive : waivers.directives) rules.push_back(directive.rule);
  return rules;
}

class WaiverFilesTest : public testing::Test {
 protected:
  support::TempDir dir{
      {"good.waive", "waive --rule=no-tabs\n"},
      {"mixed.waive", "waive --rule=posix-eof\nwaive --rule=style\nwaive --rule=x\nwaive --rule=line-length\n"}};
};

TEST_F(WaiverFilesTest, EveryProblemIsToldAndTheGoodLinesStillHold) {
  const std::vector<base::Path> paths{base::Path("mixed.waive"), base::Path("gone.waive"), base::Path("good.waive")};
  const WaiverFiles files = read_waiver_files(paths, Repeats::ReadEach);

  EXPECT_THAT(files.problems, ElementsAre(StartsWith("mixed.waive:2: `--rule=style` names a severity class"),
                                          "mixed.waive:3: unknown rule `x`", StartsWith("gone.waive: ")));
  EXPECT_THAT(rules_of(files.waivers), ElementsAre("posix-eof", "line-length", "no-tabs"));
  // A directive points at the file it came from, which keeps its text; the unreadable file takes no place.
  ASSERT_EQ(files.waivers.sources.size(), 2U);
  EXPECT_EQ(files.waivers.sources[files.waivers.directives.back().source].path, base::Path("good.waive"));
  EXPECT_THAT(files.waivers.sources[0].text, HasSubstr("--rule=x"));
}

TEST_F(WaiverFilesTest, AFileNamedTwiceIsReadTwiceOrOnceAsAsked) {
  const std::string absolute = dir.absolute("good.waive");
  const std::vector<base::Path> paths{base::Path("good.waive"), base::Path(absolute)};
  EXPECT_THAT(rules_of(read_waiver_files(paths, Repeats::ReadEach).waivers), ElementsAre("no-tabs", "no-tabs"));
  EXPECT_THAT(rules_of(read_waiver_files(paths, Repeats::ReadOnce).waivers), ElementsAre("no-tabs"));
}

TEST_F(WaiverFilesTest, ARunThatRefusesProblemsTakesTheFirst) {
  const std::vector<base::Path> good{base::Path("good.waive")};
  const base::Result<ExternalWaivers> taken = without_problems(read_waiver_files(good, Repeats::ReadOnce));
  ASSERT_TRUE(taken);
  EXPECT_THAT(rules_of(*taken), ElementsAre("no-tabs"));

  const std::vector<base::Path> bad{base::Path("good.waive"), base::Path("mixed.waive")};
  const base::Result<ExternalWaivers> refused = without_problems(read_waiver_files(bad, Repeats::ReadOnce));
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), StartsWith("mixed.waive:2: "));
}

// A location is matched as an exclude pattern is, however many directives for other files stand beside it: each of
// these waives the finding of `rtl/gen/a.sv` and meets the file, or does neither.
TEST(ExternalWaiversTest, ALocationWaivesTheFilesItMatchesAmongManyOthers) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a.sv", true},      {"gen/a.sv", true}, {"rtl/gen/a.sv", true}, {"./gen/a.sv", true},
      {"gen/a.sv/", true}, {"*.sv", true},     {"gen/*", true},        {"*/a.sv", true},
      {"g*/a*", true},     {"b.sv", false},    {"rtl/a.sv", false},    {"x/rtl/gen/a.sv", false},
      {"*.v", false},      {"gen", false},     {".", false},           {"a.sv/gen", false},
  };
  const base::Path path("rtl/gen/a.sv");
  const vlog_parser::LineIndex lines("\tx\n");
  Violation tab;
  tab.rule = "no-tabs";
  tab.range = {0, 1};
  for (const auto& [location, matches] : cases) {
    SCOPED_TRACE(location);
    std::string text;
    for (int other = 0; other < 300; ++other)
      text += fmt::format("waive --rule=no-tabs --location=o{}/a{}.sv\n", other, other);
    text += fmt::format("waive --rule=no-tabs --location={} --line=2\n", location);
    text += fmt::format("waive --rule=no-tabs --location={}\n", location);
    const ExternalWaivers waivers = ExternalWaivers::read(base::Path("w.waivers"), text).waivers;
    ASSERT_EQ(waivers.directives.size(), 302U);

    WaiverUse use;
    EXPECT_THAT(waivers.waive(std::span(&tab, 1), lines, path, use), ElementsAre(matches));
    EXPECT_EQ(use.is_used(301), matches);
    EXPECT_EQ(use.is_met(300), matches) << "a directive for another line still meets the file";
    EXPECT_FALSE(use.is_used(300));
    for (std::size_t other = 0; other < 300; ++other) EXPECT_FALSE(use.is_met(other)) << other;
    // Without a path there is no location to match.
    WaiverUse unnamed;
    EXPECT_THAT(waivers.waive(std::span(&tab, 1), lines, std::nullopt, unnamed), ElementsAre(false));
  }
}

}  // namespace
}  // namespace vlog_linter
