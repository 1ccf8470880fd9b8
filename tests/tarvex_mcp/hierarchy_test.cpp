#include "tarvex_mcp/tools/hierarchy.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::hierarchy {
namespace {

class Hierarchy : public testing::Test {
 protected:
  Hierarchy()
      : dir_({{".git/HEAD", ""},
              {"rtl/top.sv",
               "module top;\n"
               "  core u_core ();\n"
               "  fifo u_fifo ();\n"
               "  DSP48 u_dsp ();\n"
               "endmodule\n"},
              {"rtl/core.sv",
               "module core;\n"
               "  alu u_a (), u_b ();\n"
               "  core u_self ();\n"
               "endmodule\n"
               "interface bus; endinterface\n"},
              {"rtl/alu.sv",
               "module alu;\n"
               "    mul #(\n"
               "      .W(8)\n"
               "    ) u_mul (.a(x));\n"
               "endmodule\n"
               "module mul; endmodule\n"},
              {"rtl/fifo_a.sv", "module fifo; endmodule\n"},
              {"rtl/fifo_b.sv", "module fifo; endmodule\nmodule async_fifo; endmodule\n"}}) {}

  Answer call(const char* arguments) {
    if (!project_) {
      Options options{.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}};
      project_ = project::Project::load(options, log_);
    }
    project_->walked = false;
    return hierarchy(*project_, *json::parse(arguments));
  }

  std::string text(const char* arguments) {
    const Answer answer = call(arguments);
    EXPECT_FALSE(answer.error) << answer.text;
    return answer.text;
  }

  support::TempDir dir_;
  std::optional<project::Project> project_;
  std::string log_;
};

TEST_F(Hierarchy, OverviewCountsFilesModulesAndTops) {
  // `core` instantiates only itself besides being instantiated; an interface is never a top.
  EXPECT_EQ(text("{}"),
            "5 files, 7 modules, 2 top\n"
            "async_fifo rtl/fifo_b.sv:2\n"
            "top rtl/top.sv:1\n");
}

TEST_F(Hierarchy, TreesDownAndUp) {
  EXPECT_EQ(text(R"({"root": " top ", "depth": 3})"),
            "top rtl/top.sv:1\n"
            "  u_core: core rtl/top.sv:2\n"
            "    u_a: alu rtl/core.sv:2\n"
            "      u_mul: mul rtl/alu.sv:4\n"
            "    u_b: alu rtl/core.sv:2\n"
            "      u_mul: mul rtl/alu.sv:4\n"
            "    u_self: core rtl/core.sv:3 (recursive)\n"
            "  u_fifo: fifo rtl/top.sv:3 (declared 2 times)\n"
            "  u_dsp: DSP48 rtl/top.sv:4 (not indexed)\n");
  EXPECT_EQ(text(R"({"root": "top"})"),
            "top rtl/top.sv:1\n"
            "  u_core: core rtl/top.sv:2\n"
            "  u_fifo: fifo rtl/top.sv:3 (declared 2 times)\n"
            "  u_dsp: DSP48 rtl/top.sv:4 (not indexed)\n");
  EXPECT_EQ(text(R"({"root": "mul", "up": true, "depth": 3})"),
            "alu.u_mul rtl/alu.sv:4\n"
            "  core.u_a rtl/core.sv:2\n"
            "    core.u_self rtl/core.sv:3 (recursive)\n"
            "    top.u_core rtl/top.sv:2\n"
            "  core.u_b rtl/core.sv:2\n"
            "    core.u_self rtl/core.sv:3 (recursive)\n"
            "    top.u_core rtl/top.sv:2\n");
  EXPECT_EQ(text(R"({"root": "top", "up": true})"), "nothing instantiates top\n");
}

TEST_F(Hierarchy, PeekShowsTheStatement) {
  EXPECT_EQ(text(R"({"root": "alu", "peek": true})"),
            "alu rtl/alu.sv:1\n"
            "  u_mul: mul rtl/alu.sv:4\n"
            "      mul #(\n"
            "        .W(8)\n"
            "      ) u_mul (.a(x));\n");
  // Moved since it was indexed: the line stays, the statement goes.
  std::string moved = dir_.read("rtl/alu.sv");
  moved.replace(moved.find("mul #("), 3, "xyz");
  dir_.write("rtl/alu.sv", moved);
  EXPECT_EQ(text(R"({"root": "alu", "peek": true})"),
            "alu rtl/alu.sv:1\n"
            "  u_mul: mul rtl/alu.sv:4\n");
}

TEST_F(Hierarchy, UnknownRootsSuggest) {
  EXPECT_EQ(call(R"({"root": "FIFO"})").text, "no module or interface named `FIFO`; similar: async_fifo, fifo.");
  EXPECT_EQ(call(R"({"root": "nothing"})").text, "no module or interface named `nothing`.");
  EXPECT_TRUE(call(R"({"root": "nothing"})").error);
}

}  // namespace
}  // namespace tarvex_mcp::tools::hierarchy
