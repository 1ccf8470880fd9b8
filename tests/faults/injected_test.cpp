// System calls that fail as a failing disk makes them fail, injected by the system call tracer: the look at a file
// named on the command line. A file that cannot be looked at is told with the system's reason.
#include <cstdlib>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "json/json.hpp"
#include "tests/cli/shell.hpp"
#include "tests/faults/faults.hpp"

namespace faults {
namespace {

using testing::HasSubstr;

bool injection_allowed() {
  const int status = std::system("strace -qq -o /dev/null -e inject=getppid:error=EIO /bin/true 2>/dev/null");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file whose look fails for another reason than that it is missing is not said to be missing.
TEST(Injected, AFileThatCannotBeLookedAtIsToldWhy) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const cli::Project project{{"a.sv", "module a;\nendmodule\n"}};
  const std::string file = project.absolute("a.sv");
  const std::string looks = "stat,lstat,newfstatat,statx";
  for (const std::string command : {"tarvex --check ", "tarvex check "}) {
    EXPECT_THAT(project.run("strace -f -qq -o /dev/null -P '" + file + "' -e trace=" + looks + " -e inject=" + looks +
                            ":error=EIO " + command + "'" + file + "'"),
                cli::Exits(2, "", "error: " + file + ": Input/output error\n"))
        << command;
  }
  project.write(
      ".git/in",
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"outline","arguments":{"file":"a.sv"}}})"
      "\n");
  const cli::Outcome agent =
      project.run("strace -f -qq -o /dev/null -P '" + file + "' -e trace=" + looks + " -e inject=" + looks +
                  ":error=EIO '" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in");
  EXPECT_THAT(agent.out, HasSubstr(R"({"content":[{"text":"cannot read `a.sv`: Input/output error.","type":"text"}],)"
                                   R"("isError":true})"));
}

}  // namespace
}  // namespace faults
