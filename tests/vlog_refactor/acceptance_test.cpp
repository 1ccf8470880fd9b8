// The cases a rename must get right end to end, each through `renaming` itself: the edited texts, the notes and
// warnings, or the one refusal.
#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_parser/parser.hpp"

namespace vlog_refactor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Project;
using testing::sentences;

// Every result must re-parse at least as cleanly as the input.
void expect_parses_as_well(const Project& project, const RefactorEdit& result) {
  for (const auto& [path, text] : project.applied(result)) {
    const auto before = vlog_parser::parse_source_tolerant(project.text(path)).diagnostics.size();
    EXPECT_LE(vlog_parser::parse_source_tolerant(text).diagnostics.size(), before) << path;
  }
}

TEST(RenameAcceptance, PortConnectedByShorthandWildcardAndName) {
  const Project project{
      {"leaf.sv", "module leaf(input clk);\nendmodule\n"},
      {"top.sv", "module top;\n  wire clk, x;\n  leaf a(.clk);\n  leaf b(.*);\n  leaf c(.clk(x));\nendmodule\n"},
  };
  const auto result = project.rename("leaf.sv", "clk", 0, "ck");
  ASSERT_TRUE(result) << result.error();
  const auto texts = project.applied(*result);
  EXPECT_EQ(texts.at("leaf.sv"), "module leaf(input ck);\nendmodule\n");
  EXPECT_EQ(
      texts.at("top.sv"),
      "module top;\n  wire clk, x;\n  leaf a(.ck(clk));\n  leaf b(.*, .ck(clk));\n  leaf c(.ck(x));\nendmodule\n");
  EXPECT_THAT(sentences(result->warnings),
              ElementsAre("`a` at top.sv:3 connected `clk` by the shorthand `.clk`; wrote `.ck(clk)` so it still "
                          "binds the same net.",
                          "`b` at top.sv:4 bound `clk` through `.*`; added `.ck(clk)`."));
  expect_parses_as_well(project, *result);
}

TEST(RenameAcceptance, CaptureByAnArgumentOrACollisionIsRefused) {
  const Project project{{"m.sv",
                         "module m;\n  wire a, c;\n  function automatic f(input b);\n    return a;\n  endfunction\n"
                         "endmodule\n"}};
  const auto captured = project.rename("m.sv", "a", 0, "b");
  ASSERT_FALSE(captured);
  EXPECT_EQ(captured.error(), "renaming `a` to `b` would change what `b` means in m.sv; the rename was abandoned.");
  const auto collision = project.rename("m.sv", "a", 0, "c");
  ASSERT_FALSE(collision);
  EXPECT_EQ(collision.error(),
            "renaming `a` to `c` would change what the set of declarations means in m.sv; the rename was abandoned.");
}

TEST(RenameAcceptance, PackageParameterThroughQualifierImportAndMacro) {
  const Project project{
      {"p.sv", "package p;\n  parameter W = 8;\nendpackage\n"},
      {"a.sv", "module a;\n  logic [p::W-1:0] x;\nendmodule\n"},
      {"b.sv", "module b;\n  import p::*;\n  logic [W-1:0] y;\nendmodule\n"},
      {"c.sv", "`define WIDTH_OF(t) (W + t)\nmodule c;\n  localparam int W = 3;\n  wire [W:0] z;\nendmodule\n"},
  };
  const auto result = project.rename("p.sv", "W", 0, "WIDTH");
  ASSERT_TRUE(result) << result.error();
  const auto texts = project.applied(*result);
  EXPECT_EQ(texts.at("p.sv"), "package p;\n  parameter WIDTH = 8;\nendpackage\n");
  EXPECT_EQ(texts.at("a.sv"), "module a;\n  logic [p::WIDTH-1:0] x;\nendmodule\n");
  EXPECT_EQ(texts.at("b.sv"), "module b;\n  import p::*;\n  logic [WIDTH-1:0] y;\nendmodule\n");
  EXPECT_EQ(texts.at("c.sv"), project.text("c.sv"));
  EXPECT_THAT(sentences(result->warnings),
              ElementsAre("`W` appears in the body of macro `WIDTH_OF` at c.sv:1 and was left unchanged; tarvex does "
                          "not preprocess."));
  expect_parses_as_well(project, *result);
}

TEST(RenameAcceptance, NonAnsiPortAndModuleName) {
  const Project project{
      {"m.sv", "module m(q);\n  output q;\n  reg q;\nendmodule : m\n"},
      {"top.sv", "module top;\n  wire w;\n  m u(.q(w));\nendmodule\n"},
      {"tb.sv", "module tb;\n  top top();\n  initial $display(top.u.q);\nendmodule\n"},
  };
  const auto port = project.rename("m.sv", "q", 0, "r");
  ASSERT_TRUE(port) << port.error();
  auto texts = project.applied(*port);
  EXPECT_EQ(texts.at("m.sv"), "module m(r);\n  output r;\n  reg r;\nendmodule : m\n");
  EXPECT_EQ(texts.at("top.sv"), "module top;\n  wire w;\n  m u(.r(w));\nendmodule\n");
  EXPECT_EQ(texts.at("tb.sv"), "module tb;\n  top top();\n  initial $display(top.u.r);\nendmodule\n");
  expect_parses_as_well(project, *port);

  const auto module = project.rename("m.sv", "m", 0, "n");
  ASSERT_TRUE(module) << module.error();
  texts = project.applied(*module);
  EXPECT_EQ(texts.at("m.sv"), "module n(q);\n  output q;\n  reg q;\nendmodule : n\n");
  EXPECT_EQ(texts.at("top.sv"), "module top;\n  wire w;\n  n u(.q(w));\nendmodule\n");
}

TEST(RenameAcceptance, BothIfdefArmsAndAnIncludedFile) {
  const Project project{
      {"m.sv",
       "module m;\n`ifdef FAST\n  wire x;\n`else\n  wire x;\n`endif\n  assign x = 1'b0;\n  `include \"body.vh\"\n"
       "endmodule\n"},
      {"body.vh", "assign y = x;\n"},
  };
  const auto result = project.rename("m.sv", "x", 1, "z");
  ASSERT_TRUE(result) << result.error();
  const auto texts = project.applied(*result);
  EXPECT_EQ(texts.at("m.sv"),
            "module m;\n`ifdef FAST\n  wire z;\n`else\n  wire z;\n`endif\n  assign z = 1'b0;\n  `include \"body.vh\"\n"
            "endmodule\n");
  EXPECT_EQ(texts.at("body.vh"), "assign y = x;\n");
  EXPECT_THAT(sentences(result->warnings),
              ElementsAre("body.vh:1: `x` is used in a file `m.sv` includes and was left unchanged; tarvex does not "
                          "rename inside included text."));
}

}  // namespace
}  // namespace vlog_refactor
