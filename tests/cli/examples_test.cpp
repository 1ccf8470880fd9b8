// Programs that share no code with tarvex judge what it does to the example design.
#include "tests/cli/shell.hpp"

namespace cli::examples {
namespace {

using testing::_;
using testing::HasSubstr;

const std::string CopyExamples = "cp -r '" TARVEX_EXAMPLES_DIR "' ";

TEST(Examples, SimulateAlikeAfterEveryRewrite) {
  const Project project;
  const auto simulate_after = [&](const std::string& rewrite) {
    return project.run("rm -rf copy; " + CopyExamples + "copy; cd copy; " + rewrite +
                       "; iverilog -g2012 -f uart.f -o sim && vvp sim");
  };
  const Outcome original = simulate_after("true");
  ASSERT_THAT(original, Exits(0, HasSubstr("\nPASS\n"), ""));

  for (const std::string style : {"tarvex", "google", "lowrisc", "ansi", "microsoft", "nxp", "auto"}) {
    EXPECT_THAT(simulate_after("tarvex --style " + style + " ."), Exits(0, original.out, "6 files reformatted\n"))
        << style;
  }
  EXPECT_THAT(simulate_after("tarvex check --fix --unsafe-fixes . >/dev/null 2>&1"), Exits(0, original.out, ""));
}

TEST(Examples, TheDiffAppliesAndGivesTheFormattedText) {
  const Project project;
  ASSERT_THAT(project.run(CopyExamples + "old && printf 'module  m;\\r\\nendmodule' >old/no_newline.sv"),
              Exits(0, _, _));
  const Outcome formatted = project.run("tarvex --stdout old");
  EXPECT_THAT(
      project.run("tarvex --diff old | patch --binary --fuzz=0 -sp0 && cat $(find old -name '*.sv' | LC_ALL=C sort)"),
      Exits(0, formatted.out, "7 files would be reformatted\n"));
}

}  // namespace
}  // namespace cli::examples
