#include "tarvex_mcp/tools/outline.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::outline {
namespace {

Answer outlined(const support::TempDir& dir, const char* arguments) {
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(dir.absolute("")))}}, log);
  return outline(project, *json::parse(arguments));
}

TEST(Outline, DeclarationsAsATreeWithLineRanges) {
  const support::TempDir dir({{"m.sv",
                               "module m (\n"
                               "  input clk\n"
                               ");\n"
                               "  typedef enum {A, B} state_t;\n"
                               "  function automatic int f(int x);\n"
                               "    return x;\n"
                               "  endfunction\n"
                               "endmodule\n"},
                              {"empty.sv", "// nothing\n"},
                              {"broken.sv", "module b;\n  wire = ;\n  assign = ;\nendmodule\n"}});
  EXPECT_EQ(outlined(dir, R"({"file": "m.sv"})").text,
            "module m  1\u20138\n"
            "  port clk  2\n"
            "  typedef state_t  4\n"
            "  enum_value A  4\n"
            "  enum_value B  4\n"
            "  function f  5\u20137\n"
            "    argument x  5\n");
  EXPECT_EQ(outlined(dir, R"({"file": "empty.sv"})").text, "");
  const Answer broken = outlined(dir, R"({"file": "broken.sv"})");
  EXPECT_FALSE(broken.error);
  EXPECT_THAT(broken.text, testing::StartsWith("error 2: "));
  EXPECT_THAT(broken.text, testing::HasSubstr("\nerror 3: "));
}

TEST(Outline, Refusals) {
  const support::TempDir dir({{"d/x.sv", ""}, {"bad.sv", "\xff"}});
  EXPECT_EQ(outlined(dir, "{}").text, "give exactly one of `file` and `unit`.");
  EXPECT_EQ(outlined(dir, R"({"file": "d"})").text, "`d` is not a file.");
  EXPECT_EQ(outlined(dir, R"({"file": "nope.sv"})").text, "`nope.sv` does not exist under any root.");
  const Answer bad = outlined(dir, R"({"file": "bad.sv"})");
  EXPECT_TRUE(bad.error);
  EXPECT_EQ(bad.text, "cannot read `bad.sv`: not UTF-8 text");
}

TEST(Outline, UnitsByTheirInterface) {
  const support::TempDir dir(
      {{"rtl/fifo.sv",
        "// a fifo\n"
        "\n"
        "\n"
        "module fifo #(parameter W = 8, parameter D, localparam A = 3)\n"
        "  (input logic clk, input   logic   [ 3 : 0 ]   din [2],\n"
        "   output logic [7:0] q [2][4], output logic full);\n"
        "endmodule\n"},
       {"rtl/bus.sv",
        "interface bus (input clk);\n"
        "  logic a, b;\n"
        "  modport mp (input a, output b);\n"
        "endinterface\n"},
       {"old.v", "module old (a);\n  input [3:0] a;\nendmodule\n"},
       {"pkg/defs.sv",
        "package defs;\n"
        "  typedef logic [7:0] byte_t;\n"
        "  function int b_fn(); return 0; endfunction function int a_fn(); return 0; endfunction\n"
        "  class drv extends base #(8);\n"
        "    int n;\n"
        "  endclass\n"
        "endpackage\n"},
       {"a/core.sv", "\n\nmodule core; endmodule\n"},
       {"b/core.sv", "\n\n\n\n\n\nmodule core; endmodule\n"}});
  EXPECT_EQ(outlined(dir, R"({"unit": "  fifo  "})").text,
            "rtl/fifo.sv:4\n"
            "param W = 8\n"
            "param D\n"
            "input logic clk\n"
            "input logic [ 3 : 0 ] din [2]\n"
            "output logic [7:0] q [2][4]\n"
            "output logic full\n");
  EXPECT_EQ(outlined(dir, R"({"unit": "bus"})").text, "rtl/bus.sv:1\ninput clk\nmodport mp (input a, output b)\n");
  EXPECT_EQ(outlined(dir, R"({"unit": "old"})").text, "old.v:1\ninput [3:0] a\n");
  EXPECT_EQ(outlined(dir, R"({"unit": "defs"})").text,
            "pkg/defs.sv:1\n"
            "typedef byte_t  2\n"
            "function a_fn  3\n"
            "function b_fn  3\n"
            "class drv  4\n");
  EXPECT_EQ(outlined(dir, R"({"unit": "defs::drv"})").text, "pkg/defs.sv:4\nextends base\nvar n  5\n");
  EXPECT_EQ(outlined(dir, R"({"unit": "core"})").text,
            "`core` is declared 2 times (a/core.sv:3, b/core.sv:7); outline one `file` instead.");
  EXPECT_EQ(outlined(dir, R"({"unit": "fif"})").text,
            "no module, interface, package or class named `fif`; similar: fifo.");
  EXPECT_EQ(outlined(dir, R"({"unit": "zzz"})").text, "no module, interface, package or class named `zzz`.");
  EXPECT_EQ(outlined(dir, R"({"unit": "fifo", "file": "rtl/fifo.sv"})").text, "give exactly one of `file` and `unit`.");
}

}  // namespace
}  // namespace tarvex_mcp::tools::outline
