// Converting non-ANSI headers: the ports as the header reads them afterwards, the comments that travel, and the
// declarations that cannot be merged.
#include "vlog_refactor/ports/ansi.hpp"

#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor::ports {
namespace {

using testing::Project;

std::string converted(std::string_view text) {
  const Project project{{"m.sv", std::string(text)}};
  const auto result = convert_to_ansi(project.sources, base::Path("m.sv"), project.at("m.sv", "m"));
  if (!result) return "refused: " + result.error();
  EXPECT_TRUE(testing::elaborates_as_before(project, *result));
  return project.applied(*result).at("m.sv");
}

TEST(ConvertToAnsi, MergesBodyDeclarations) {
  struct Case {
    std::string_view before, after;
  };
  const Case cases[] = {
      {"module m (\n  a,\n  q\n);\n  input [7:0] a; // data\n  output q;\n  reg q;\nendmodule\n",
       "module m (\n  input [7:0] a, // data\n  output reg q\n);\nendmodule\n"},
      {"module m (a, b);\n  input [7:0] a;\n  wire [7 : 0] a;\n  output b;\n  reg [3:0] b [0:1];\nendmodule\n",
       "module m (input wire [7:0] a, output reg [3:0] b [0:1]);\nendmodule\n"},
      {"module m (a, b);\n  input signed a, b;\n  wire a;\n  wire tmp;\nendmodule\n",
       "module m (input wire signed a, input signed b);\n  wire tmp;\nendmodule\n"},
      {"module m (a);\n  // the clock\n  input a;\nendmodule\n",
       "refused: the comment `// the clock` on `m`'s declaration of `a` would have to move into a port list written "
       "on one line, where it would swallow the rest of it; break `m`'s port list across lines first, and tarvex made "
       "no edits."},
      {"module m (\n  a\n);\n  // the clock\n  output var logic a;\nendmodule\n",
       "module m (\n  // the clock\n  output var logic a\n);\nendmodule\n"},
      // A moved range that names a parameter of the body would use it before its declaration.
      {"module m (a);\n  parameter W = 8;\n  input [W-1:0] a;\nendmodule\n",
       "refused: `m`'s port `a` would name `W` in the header, before the body declares it; declare `W` in the "
       "header's parameter list first, and tarvex made no edits."},
      {"module m (a);\n  input logic a;\n  wire a;\nendmodule\n",
       "refused: `m` gives `a` a type in its port declaration and declares it again; IEEE 1800 §23.2.2.2 makes that "
       "an error, so tarvex made no edits."},
      {"module m (a);\n  input signed a;\n  reg unsigned a;\nendmodule\n",
       "refused: `m` declares `a` `signed` in its port declaration and `unsigned` where it completes it; IEEE 1800 "
       "§23.2.2.2 asks the two to agree, so tarvex made no edits."},
      {"module m (a);\n  input [7:0] a;\n  wire [3:0] a;\nendmodule\n",
       "refused: `m` declares `a` with the packed range `[7:0]` in its port declaration and `[3:0]` where it "
       "completes it; IEEE 1800 §23.2.2.2 asks for identical ones, so tarvex made no edits."},
      {"module m (a);\n  input a;\n  wire a, tmp;\nendmodule\n",
       "refused: `m` declares `a`, `tmp` in one declaration, of which only 1 is a port; tarvex cannot absorb one "
       "without the other, so split the declaration first."},
      {"module m (a, b);\n  input a;\n`define X 1\n  input b;\nendmodule\n",
       "refused: a compiler directive (`` `define X 1 `` at m.sv:3) is written among the declarations converting `m` "
       "would delete, so tarvex does not know what the body it leaves behind would say; it made no edits."},
      {"module m (a);\n`ifdef X\n  input a;\n`endif\nendmodule\n",
       "refused: `m`'s body is conditionally compiled, and one of the declarations the conversion would delete stands "
       "inside an `ifdef arm; a port declared in one arm does not exist in the other, so tarvex made no edits."},
      {"module m (input a);\nendmodule\n",
       "refused: `m`'s header already declares its ports ANSI-style, so there is nothing to convert."},
      {"module m (a);\n  generate\n    input a;\n  endgenerate\nendmodule\n",
       "refused: `m` declares `a` inside a generate region, where tarvex will not read a port's declaration; it made "
       "no edits."},
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.before), c.after) << c.before;
}

}  // namespace
}  // namespace vlog_refactor::ports
