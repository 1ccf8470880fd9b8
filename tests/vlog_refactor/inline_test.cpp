// Inlining one instance: the rewritten body, the notes, and what must refuse.
#include "vlog_refactor/inline/inline.hpp"

#include <gtest/gtest.h>

#include "tests/support/icarus.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor::inlining {
namespace {

using testing::Project;
using testing::sentences;

struct Outcome {
  std::string text;
  std::vector<std::string> warnings;
};

Outcome inlined(std::string_view child, std::string_view top, std::string_view word = "u",
                std::string_view other = "") {
  Project project{{"child.sv", std::string(child)}, {"top.sv", std::string(top)}};
  if (!other.empty()) {
    project = Project{{"child.sv", std::string(child)}, {"top.sv", std::string(top)}, {"z.sv", std::string(other)}};
  }
  const auto result = inline_module(project.sources, base::Path("top.sv"), project.at("top.sv", word));
  if (!result) return {"refused: " + result.error(), {}};
  EXPECT_TRUE(testing::elaborates_as_before(project, *result));
  return {project.applied(*result).at("top.sv"), sentences(result->warnings)};
}

const std::string Child =
    "module child #(parameter W = 4) (input [W-1:0] a, output [W-1:0] y);\n  wire [W-1:0] t = ~a;\n  assign y = t;\n"
    "endmodule\n";

TEST(InlineModule, RenamesWhatCollidesAndSubstitutesPorts) {
  const Outcome outcome =
      inlined(Child, "module top;\n  wire [7:0] x, z;\n  wire t;\n  child #(.W(8)) u(.a(x), .y(z));\nendmodule\n");
  EXPECT_EQ(outcome.text,
            "module top;\n  wire [7:0] x, z;\n  wire t;\n  localparam u_W = 8;\n  wire [u_W-1:0] u_t = ~x;\n"
            "  assign z = u_t;\nendmodule\n");
  EXPECT_EQ(outcome.warnings,
            (std::vector<std::string>{
                "`top` already spells `W` and 1 more of `child`'s names, so every name `child` declares was written "
                "with `u_` in front of it.",
                "`child` is still declared where it was; nothing else that instantiates it was touched."}));

  const Outcome plain = inlined(Child, "module top;\n  wire [3:0] x, z;\n  child u(.a(x), .y(z));\nendmodule\n");
  EXPECT_EQ(plain.text,
            "module top;\n  wire [3:0] x, z;\n  localparam W = 4;\n  wire [W-1:0] t = ~x;\n  assign z = t;\n"
            "endmodule\n");
}

TEST(InlineModule, Refusals) {
  struct Case {
    std::string_view child, top, other, refusal;
  };
  const std::string top = "module top;\n  wire [7:0] x, z;\n  child #(.W(8)) u(.a(x), .y(z));\nendmodule\n";
  const Case cases[] = {
      {Child, top, "module probe;\n  initial $display(top.u.t);\nendmodule\n",
       "`u` is named as a scope of the design hierarchy in z.sv, and inlining it dissolves the scope that path walks "
       "through; no edits were made."},
      // An override of a parameter the body declares would be lost.
      {"module child (input a, output y);\n  parameter W = 8;\n  assign y = a;\nendmodule\n", top, "",
       "the instantiation overrides `W`, which `child` does not declare in its header, so the override would be "
       "lost; no edits were made."},
      // A block-local `x` would capture the substituted connection.
      {"module child (input a, output reg y);\n  always @* begin : b\n    reg x;\n    x = a;\n    y = x;\n  end\n"
       "endmodule\n",
       "module top;\n  wire x;\n  reg z;\n  child u(.a(x), .y(z));\nendmodule\n", "",
       "`child` declares `x` inside one of its blocks, where it would capture the signal `.a(x)` substitutes; no "
       "edits were made."},
      {"module child (input a, output reg y);\n  always @* y = a;\nendmodule\n",
       "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n", "",
       "`child`'s output `y` is a variable its body may write procedurally, and `z` is a net where `u` is "
       "instantiated; declare `z` as a variable first, and tarvex made no edits."},
      {"module child (input a, output y);\n  assign y = `INV(a);\nendmodule\n",
       "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n", "",
       "`child` spells `a` in a macro invocation or in text tarvex does not read, so inlining would leave it "
       "unreplaced there; no edits were made."},
      {Child, "module top;\n  wire [7:0] x, z;\n  child u(.a(x + 1), .y(z));\nendmodule\n", "",
       "`.a(x + 1)` connects a port to an expression rather than to a name, and tarvex substitutes the connected name "
       "wherever the port is used; connect `.a(x + 1)` to a named wire first."},
      {Child, "module top;\n  wire [7:0] x, z;\n  child u(.a(x));\nendmodule\n", "",
       "`.y` is left unconnected, and `child`'s body uses `y` as a name of its own; connect it to a wire first."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inlined(c.child, c.top, "u", c.other).text, "refused: " + std::string(c.refusal));
}

// Only a port the body names needs a connection to stand in for it; one written only in the header goes with it.
TEST(InlineModule, APortTheBodyNeverNamesMayStayUnconnected) {
  const std::string child = "module child (input a, input unused, output y);\n  assign y = a;\nendmodule\n";
  EXPECT_EQ(inlined(child, "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n").text,
            "module top;\n  wire x, z;\n  assign z = x;\nendmodule\n");
  EXPECT_EQ(inlined(child, "module top;\n  wire x, z;\n  child u(.a(x), .unused(), .y(z));\nendmodule\n").text,
            "module top;\n  wire x, z;\n  assign z = x;\nendmodule\n");
  // A shorthand connection of an inner instance names the port too.
  const std::string passing = "module child (input a, input en, output y);\n  leaf l(.a, .en, .y);\nendmodule\n";
  EXPECT_EQ(inlined(passing, "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n").text,
            "refused: `.en` is left unconnected, and `child`'s body uses `en` as a name of its own; connect it to a "
            "wire first.");
}

TEST(InlineModule, ParameterTypesFollowEachElement) {
  const std::string child =
      "module child #(parameter int A = 1, logic [3:0] B = 2) (input a, output y);\n  assign y = a;\nendmodule\n";
  EXPECT_EQ(inlined(child, "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n").text,
            "module top;\n  wire x, z;\n  localparam int A = 1;\n  localparam logic [3:0] B = 2;\n  assign z = x;\n"
            "endmodule\n");
}

TEST(InlineModule, WritesTheInstantiatingFilesLineEndings) {
  const std::string crlf_top =
      "module top;\r\n  wire [7:0] x, z;\r\n  child #(.W(8)) u(.a(x), .y(z));\r\nendmodule\r\n";
  const std::string inlined_crlf =
      "module top;\r\n  wire [7:0] x, z;\r\n  localparam W = 8;\r\n  wire [W-1:0] t = ~x;\r\n  assign z = t;\r\n"
      "endmodule\r\n";
  std::string crlf_child = Child;
  for (std::size_t at = 0; (at = crlf_child.find('\n', at)) != std::string::npos; at += 2) crlf_child.insert(at, "\r");
  EXPECT_EQ(inlined(crlf_child, crlf_top).text, inlined_crlf);
  EXPECT_EQ(inlined(Child, crlf_top).text, inlined_crlf);
  // A declaring file's CR LF lines become line feeds in a file written with line feeds alone.
  EXPECT_EQ(
      inlined(crlf_child, "module top;\n  wire [7:0] x, z;\n  child #(.W(8)) u(.a(x), .y(z));\nendmodule\n").text,
      "module top;\n  wire [7:0] x, z;\n  localparam W = 8;\n  wire [W-1:0] t = ~x;\n  assign z = t;\nendmodule\n");
}

// A body that writes its output procedurally can stand in for an instance only where the connected name is a
// variable, whether the enclosing module declares it inside or as a port of its own.
TEST(InlineModule, AProceduralOutputNeedsAVariableWhereverItIsDeclared) {
  const std::string leaf =
      "module leaf (input logic [3:0] a, output logic [3:0] y);\n  always_comb begin\n    y = a;\n    y[0] = ^a;\n"
      "  end\nendmodule\n";
  const std::string refusal =
      "`leaf`'s output `y` is a variable its body may write procedurally, and `y` is a net where `u` is "
      "instantiated; declare `y` as a variable first, and tarvex made no edits.";
  const std::string written = "  always_comb begin\n    y = a;\n    y[0] = ^a;\n  end\nendmodule\n";
  struct Case {
    std::string head, answer;  // the enclosing module up to the instance, and what inlining leaves after it
  };
  const Case cases[] = {
      {"module top (input logic [3:0] a, output wire [3:0] y);\n", refusal},
      {"module top (input logic [3:0] a, output [3:0] y);\n", refusal},
      {"module top (input logic [3:0] a, output tri [3:0] y);\n", refusal},
      {"module top (input logic [3:0] a, output logic [1:0] x, wire [3:0] y);\n", refusal},
      // An output whose type is only a range is a net, whatever the port before it is.
      {"module top (input logic [3:0] a, output logic [1:0] x, [3:0] y);\n", refusal},
      {"module top (a, y);\n  input [3:0] a;\n  output [3:0] y;\n", refusal},
      {"module top (a, y);\n  input [3:0] a;\n  output [3:0] y;\n  wire [3:0] y;\n", refusal},
      {"module top (input logic [3:0] a, output logic [3:0] y);\n", written},
      {"module top (input logic [3:0] a, output logic [3:0] x, y);\n", written},
      {"module top (a, y);\n  input [3:0] a;\n  output [3:0] y;\n  logic [3:0] y;\n", written},
  };
  for (const Case& c : cases) {
    const Outcome outcome = inlined(leaf, c.head + "  leaf u (.a(a), .y(y));\nendmodule\n");
    if (c.answer == refusal) {
      EXPECT_EQ(outcome.text, "refused: " + refusal) << c.head;
      continue;
    }
    EXPECT_EQ(outcome.text, c.head + c.answer) << c.head;
    const support::TempDir dir{{"leaf.sv", leaf}, {"top.sv", outcome.text}};
    const support::Elaboration elaboration = support::elaborate(dir.absolute(""), {"leaf.sv", "top.sv"}, "top");
    EXPECT_TRUE(elaboration.ok) << c.head << elaboration.messages;
  }
}

}  // namespace
}  // namespace vlog_refactor::inlining
