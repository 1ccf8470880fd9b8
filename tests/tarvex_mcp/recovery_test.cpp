// The agent's server finishes a write of several files that a process could not end before it reads the project.
#include <gmock/gmock.h>

#include "tests/support/interrupted_write.hpp"
#include "tests/tarvex_mcp/pipes.hpp"

namespace tarvex_mcp {
namespace {

TEST(Recovery, AStartFinishesAnInterruptedWriteAndSaysSo) {
  const support::TempDir dir;
  dir.write(".git/HEAD", "");
  const std::uint32_t process = support::ended_process();
  support::leave_interrupted_write(dir, process, support::port_rename(), support::Moment::Replacing, 1);
  const pipes::Outcome outcome =
      pipes::run(dir, "--root '" + dir.absolute("") + "'",
                 pipes::lines({R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"}));
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "tarvex-mcp: finished an interrupted write of 3 files, 2 of them replaced now\n");
  for (const support::Rewrite& rewrite : support::port_rename()) EXPECT_EQ(dir.read(rewrite.path), rewrite.after);
  EXPECT_THAT(dir.names(), testing::Not(testing::Contains(fmt::format(".tarvex-write.{}.0", process))));
  EXPECT_THAT(dir.names("rtl"), testing::UnorderedElementsAre("a_top.sv", "b_top.sv", "child.sv"));
}

}  // namespace
}  // namespace tarvex_mcp
