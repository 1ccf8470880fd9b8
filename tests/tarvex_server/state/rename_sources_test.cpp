#include "tarvex_server/state/rename_sources.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex_server/state/scan.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_server/state/scan_all.hpp"

namespace tarvex_server::state {
namespace {

using rename_trace::Rung;

std::vector<std::string> relative(const support::TempDir& dir, const std::vector<Source>& found) {
  std::vector<std::string> paths;
  for (const auto& [path, text] : found) paths.push_back(path.strip_prefix(base::Path(dir.absolute("")))->bytes());
  return paths;
}

TEST(RenameSources, ChoosesTheFilesTheNamesMatterIn) {
  support::TempDir dir({{"p/child.sv", "module child(input a); endmodule\n"},
                        {"p/top.sv", "module top; child u(.a(1'b0)); endmodule\n"},
                        {"p/macros.svh", "`define MAKE child u2();\n"},
                        {"p/grand.sv", "module grand; top t(); endmodule\n"},
                        {"p/other.sv", "module other; wire w; endmodule\n"},
                        {"p/speller.sv", "module speller; import pkg::*; assign x = renamed; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  scan_all(workspace);

  const RenameSources chosen =
      rename_sources_traced(workspace, base::Path(dir.absolute("p/child.sv")), "child", "renamed");
  EXPECT_FALSE(chosen.trace.fallback);
  EXPECT_EQ(relative(dir, chosen.sources),
            (std::vector<std::string>{"p/child.sv", "p/macros.svh", "p/speller.sv", "p/top.sv"}));
  EXPECT_EQ(chosen.trace.selected, 4u);
  ASSERT_FALSE(chosen.trace.rungs.empty());
  EXPECT_EQ(chosen.trace.rungs.front(), std::pair(Rung::Request, std::uint64_t{1}));
  EXPECT_EQ(chosen.trace.indirect.size(), rename_trace::RungCount);
  EXPECT_EQ(rename_trace::word_of(Rung::Speller), "speller");

  // A declaration whose references could mean another one: every file.
  dir.write("p/child2.sv", "module child(input b); endmodule\n");
  scan_all(workspace);
  const RenameSources all = rename_sources_traced(workspace, base::Path(dir.absolute("p/child.sv")), "child", "x");
  EXPECT_TRUE(all.trace.fallback);
  EXPECT_EQ(all.sources.size(), 7u);
  EXPECT_TRUE(all.trace.rungs.empty() && all.trace.indirect.empty());
}

// A signal of a module, used in a macro's arguments: the rename reads the files around the module's file, and the
// definitions of the macros the files it reads give the name to, which tell whether a use can mean the signal.
TEST(RenameSources, ReadsTheHomeOfAModulesSignalAndTheMacrosItIsGiven) {
  support::TempDir dir(
      {{"p/defs.svh", "`define CHK(x) initial assert (x !== 1'bx);\n"},
       {"p/more.svh", "`define MORE(x) initial assert (x);\n"},
       {"p/unused.svh", "`define UNUSED(x) initial assert (x);\n"},
       {"p/width.svh", "localparam int W = 1;\n"},
       {"p/a.sv", "`include \"defs.svh\"\nmodule a;\n  `include \"width.svh\"\n  logic s;\n  `CHK(s)\nendmodule\n"},
       {"p/b.sv", "module b;\n  logic s;\n  `MORE(s)\nendmodule\n"},
       {"p/other.sv", "module other;\n  logic w;\nendmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  scan_all(workspace);

  const RenameSources chosen = rename_sources_traced(workspace, base::Path(dir.absolute("p/a.sv")), "s", "t");
  EXPECT_FALSE(chosen.trace.fallback);
  EXPECT_EQ(relative(dir, chosen.sources),
            (std::vector<std::string>{"p/a.sv", "p/b.sv", "p/defs.svh", "p/more.svh", "p/width.svh"}));
}

}  // namespace
}  // namespace tarvex_server::state
