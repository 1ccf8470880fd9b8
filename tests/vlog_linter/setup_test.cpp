// A lint set-up from a configuration: refused at its first problem, or told every problem with the rest kept.
#include "vlog_linter/setup.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"

namespace vlog_linter {
namespace {

using testing::ElementsAre;
using testing::StartsWith;
using Part = SetupRefusal::Part;

std::vector<std::string_view> names(std::span<const Rule* const> rules) {
  std::vector<std::string_view> out;
  for (const Rule* rule : rules) out.push_back(rule->name);
  return out;
}

class LintSetupTest : public testing::Test {
 protected:
  support::TempDir dir{{"good.waive", "waive --rule=no-tabs\n"}, {"bad.waive", "waive --rule=posix-eof\nwaive now\n"}};

  // A configuration whose lines are the ones asked for, in this order: a selection, an option table, waiver files.
  tarvex_core::FileConfig config(std::string_view select, std::string_view option, std::string_view waiver) const {
    const std::string text =
        fmt::format("[lint]\nselect = [{}]\nwaivers = [\"{}\", \"{}\"]\n[lint.line-length]\nlength = {}\n", select,
                    dir.absolute("good.waive"), dir.absolute(std::string(waiver)), option);
    return *tarvex_core::parse_config(text, base::Path(dir.absolute("tarvex.toml")));
  }
};

TEST_F(LintSetupTest, RefusesAtTheFirstProblemInTheOrderOfItsParts) {
  struct Case {
    std::string_view select, option, waiver;
    Part part;
  };
  const Case cases[] = {
      {R"("no-tabs", "nonsense")", R"("wide")", "bad.waive", Part::Selection},
      {R"("no-tabs")", R"("wide")", "bad.waive", Part::Options},
      {R"("no-tabs")", "80", "bad.waive", Part::Waivers},
  };
  for (const Case& c : cases) {
    const auto setup = lint_setup(config(c.select, c.option, c.waiver), {.sight = Sight::OneFile});
    ASSERT_FALSE(setup) << c.select << c.option;
    EXPECT_EQ(setup.error().part, c.part) << setup.error().message;
  }
  const auto options = lint_setup(config(R"("no-tabs")", R"("wide")", "good.waive"), {});
  EXPECT_THAT(options.error().message, testing::HasSubstr("`length` expects an integer"));
  const auto waiver = lint_setup(config(R"("no-tabs")", "80", "bad.waive"), {});
  EXPECT_THAT(waiver.error().message, StartsWith(dir.absolute("bad.waive") + ":2: "));

  const auto setup = lint_setup(config(R"("posix-eof", "no-tabs")", "80", "good.waive"), {.sight = Sight::OneFile});
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_THAT(names(setup->rules), ElementsAre("posix-eof", "no-tabs"));
  EXPECT_EQ(setup->waivers.directives.size(), 2U) << "a file named twice is read twice";
  EXPECT_THAT(setup->problems, testing::IsEmpty());
}

// The program's own list wins over the configuration's; the rules are chosen only when it says what the run sees.
TEST_F(LintSetupTest, TheProgramsOwnSelectionWins) {
  const std::vector<std::string> own{"line-length"};
  const tarvex_core::FileConfig bad = config(R"("nonsense")", "80", "good.waive");
  const auto setup = lint_setup(bad, {.select = own, .sight = Sight::OneFile, .waivers = false});
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_THAT(names(setup->rules), ElementsAre("line-length"));
  EXPECT_THAT(setup->waivers.directives, testing::IsEmpty()) << "the program reads its waiver files itself";
  EXPECT_THAT(lint_setup(bad, {.select = own}).value().rules, testing::IsEmpty());
}

TEST_F(LintSetupTest, TellsEveryProblemAndKeepsTheRest) {
  const auto setup = lint_setup(config(R"("no-tabs", "nonsense")", R"("wide")", "bad.waive"),
                                {.sight = Sight::OneFile, .on_problem = OnProblem::Tell});
  ASSERT_TRUE(setup);
  const std::string toml = dir.absolute("tarvex.toml");
  EXPECT_THAT(setup->problems, ElementsAre(StartsWith(toml + ":5: rule `line-length` `length` expects an integer"),
                                           StartsWith(toml + ":2: unknown rule: nonsense ("),
                                           StartsWith(dir.absolute("bad.waive") + ":2: ")));
  EXPECT_THAT(setup->select, ElementsAre("no-tabs"));
  EXPECT_THAT(names(setup->rules), ElementsAre("no-tabs"));
  std::vector<std::string_view> waived;
  for (const ExternalWaivers::Directive& directive : setup->waivers.directives) waived.push_back(directive.rule);
  EXPECT_THAT(waived, ElementsAre("no-tabs", "posix-eof")) << "the good lines of a bad file still hold";
}

}  // namespace
}  // namespace vlog_linter
