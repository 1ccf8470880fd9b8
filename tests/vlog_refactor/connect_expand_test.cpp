// Completing one instance: connecting the ports it leaves out, and expanding its `.*`.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/propagate.hpp"

namespace vlog_refactor::ports {
namespace {

using testing::Project;
using testing::sentences;

const std::string Adder = "module adder(input a, b, output sum);\nendmodule\n";

// The text as a client writes it that applies the edits from the last to the first, taking ties in the order
// given: it agrees with the protocol's reading only where no two edits start at one place.
std::string applied_from_the_end(std::string text, std::vector<TextEdit> edits) {
  std::ranges::stable_sort(edits, std::greater<>(), [](const TextEdit& edit) { return edit.range.start; });
  for (const TextEdit& edit : edits) text.replace(edit.range.start, edit.range.size(), edit.new_text);
  return text;
}

std::string outcome(const Project& project, const base::Result<RefactorEdit>& result,
                    std::vector<std::string>* warnings = nullptr) {
  if (!result) return "refused: " + result.error();
  if (warnings) *warnings = sentences(result->warnings);
  EXPECT_TRUE(testing::elaborates_as_before(project, *result));
  const std::string after = project.applied(*result).at("t.sv");
  for (const FileEdits& file : result->edits) {
    if (file.path != base::Path("t.sv")) continue;
    EXPECT_EQ(applied_from_the_end(std::string(project.text("t.sv")), file.edits), after);
  }
  return after;
}

TEST(ConnectMissingPorts, AppendsInDeclarationOrder) {
  struct Case {
    std::string_view top, word, after, warning;
    int nth = 0;
  };
  const Case cases[] = {
      {"module t;\n  wire a, b, sum;\n  adder u1 (.a(a), .b(b));\nendmodule\n", "u1",
       "module t;\n  wire a, b, sum;\n  adder u1 (.a(a), .b(b), .sum(sum));\nendmodule\n", ""},
      {"module t;\n  wire a;\n  adder u1 (\n    .a(a) // first\n  );\nendmodule\n", "u1",
       "module t;\n  wire a;\n  adder u1 (\n    .a(a), // first\n    .b(/* TODO: connect */), "
       ".sum(/* TODO: connect */)\n  );\nendmodule\n",
       "no signal named `b`, `sum` is in scope at t.sv:3, so those connections were left as `/* TODO: connect */`."},
      // One connection a line: the first one appended gets a line of its own, the later ones follow it there.
      {"module t;\n  wire a, b, sum;\n  adder u1 (\n    .b(b)\n  );\nendmodule\n", "u1",
       "module t;\n  wire a, b, sum;\n  adder u1 (\n    .b(b),\n    .a(a), .sum(sum)\n  );\nendmodule\n", ""},
      {"module t;\n  wire a, b, sum;\n  adder u1 (.a(a)), u2 (.b(b));\nendmodule\n", "u2",
       "module t;\n  wire a, b, sum;\n  adder u1 (.a(a)), u2 (.b(b), .a(a), .sum(sum));\nendmodule\n", ""},
      // Two instances share a name in the arms of a generate `if`: only the one at the caret changes.
      {"module t #(parameter P = 1);\n  wire a, b, sum;\n  if (P) begin : g1\n    adder u0 (.a(a));\n  end else "
       "begin : g2\n    adder u0 (.a(a), .b(b));\n  end\nendmodule\n",
       "u0",
       "module t #(parameter P = 1);\n  wire a, b, sum;\n  if (P) begin : g1\n    adder u0 (.a(a));\n  end else "
       "begin : g2\n    adder u0 (.a(a), .b(b), .sum(sum));\n  end\nendmodule\n",
       "", 1},
      {"module t;\n  adder u1 (.a(a)), u2 (.b(b));\nendmodule\n", "adder",
       "refused: this statement declares 2 instances of `adder`; put the cursor on the one to connect.", ""},
      {"module t;\n  adder u1 (.*);\nendmodule\n", "u1",
       "refused: `u1` connects with `.*`, which already binds every same-named port.", ""},
      {"module t;\n  adder u1 ();\nendmodule\n", "u1",
       "refused: `u1` connects `adder`'s ports by position; tarvex propagates named connections only.", ""},
      {"module t;\n  adder u1 (.a(x), .b(y), .sum(z));\nendmodule\n", "u1",
       "refused: `u1` already connects every port `adder` declares.", ""},
      // The new connection would land inside the arm.
      {"module t;\n  adder u1 (\n`ifdef X\n    .a(a)\n`endif\n  );\nendmodule\n", "u1",
       "refused: the connection list of `u1` is conditionally compiled, and the new port would land inside the arm "
       "opened by `` `ifdef X `` at t.sv:3; a port added to one arm of an `ifdef does not exist in the other, so "
       "tarvex "
       "made no edits — place it by hand.",
       ""},
  };
  for (const Case& c : cases) {
    const Project project{{"adder.sv", Adder}, {"t.sv", std::string(c.top)}};
    std::vector<std::string> warnings;
    EXPECT_EQ(outcome(project, propagate_ports(project.sources, base::Path("t.sv"), project.at("t.sv", c.word, c.nth)),
                      &warnings),
              c.after)
        << c.top;
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.warning)});
  }
}

// A second driver does not elaborate: an output whose same-named signal something else in the module drives is
// left to the placeholder, as a port with no signal is.
TEST(ConnectMissingPorts, LeavesASignalThatIsDrivenAlreadyToThePlaceholder) {
  const std::string stage =
      "module stage(input logic clk, en, output logic [1:0] r);\n  always_ff @(posedge clk) r <= {en, en};\n"
      "endmodule\n";
  const std::string sink = "module sink(input logic [1:0] d, output logic o);\n  assign o = d[0];\nendmodule\n";
  const std::string head = "module t(input logic clk, en, output logic [1:0] r, output logic o);\n";
  const std::string placeholder = "  stage u_b(.clk(clk), .en(en), .r(/* TODO: connect */));\nendmodule\n";
  const std::string connected = "  stage u_b(.clk(clk), .en(en), .r(r));\nendmodule\n";
  const std::string driven =
      "something else in `t` already drives `r`, so those connections at t.sv:{} were left as `/* TODO: connect */`.";
  struct Case {
    std::string body, after, warning;
  };
  const Case cases[] = {
      {"  stage u_a(.clk(clk), .en(en), .r(r));\n", placeholder, fmt::format(fmt::runtime(driven), 3)},
      {"  assign r = 2'd0;\n", placeholder, fmt::format(fmt::runtime(driven), 3)},
      {"  logic [1:0] s;\n  always_comb s = r;\n  always_comb r = 2'd1;\n", placeholder,
       fmt::format(fmt::runtime(driven), 5)},
      // Read by an input elsewhere, driven by nothing: the output may drive it.
      {"  sink u_s(.d(r), .o(o));\n", connected, ""},
      {"  wire g_o;\n  and g_a(g_o, r[0], r[1]);\n", connected, ""},
  };
  for (const Case& c : cases) {
    const std::string top = head + c.body + "  stage u_b(.clk(clk), .en(en));\nendmodule\n";
    const Project project{{"stage.sv", stage}, {"sink.sv", sink}, {"t.sv", top}};
    // Else the judge below would compare nothing.
    EXPECT_TRUE(testing::elaborates({{"stage.sv", stage}, {"sink.sv", sink}, {"t.sv", top}})) << c.body;
    std::vector<std::string> warnings;
    EXPECT_EQ(
        outcome(project, propagate_ports(project.sources, base::Path("t.sv"), project.at("t.sv", "u_b")), &warnings),
        head + c.body + c.after)
        << c.body;
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning}) << c.body;
  }
  // The module's own input is driven where the module is instantiated.
  const Project input{{"stage.sv", stage},
                      {"t.sv",
                       "module t(input logic clk, en, input logic [1:0] r);\n  stage u_b(.clk(clk), .en(en));\n"
                       "endmodule\n"}};
  std::vector<std::string> told;
  EXPECT_EQ(outcome(input, propagate_ports(input.sources, base::Path("t.sv"), input.at("t.sv", "u_b")), &told),
            "module t(input logic clk, en, input logic [1:0] r);\n" + placeholder);
  EXPECT_EQ(told, std::vector<std::string>{fmt::format(fmt::runtime(driven), 2)});
  // A port with no signal and one whose signal is driven share one warning.
  const Project both{{"stage.sv", stage},
                     {"t.sv",
                      "module t(input logic clk, output logic [1:0] r);\n  assign r = 2'd0;\n"
                      "  stage u_b(.clk(clk));\nendmodule\n"}};
  std::vector<std::string> warnings;
  EXPECT_EQ(outcome(both, propagate_ports(both.sources, base::Path("t.sv"), both.at("t.sv", "u_b")), &warnings),
            "module t(input logic clk, output logic [1:0] r);\n  assign r = 2'd0;\n"
            "  stage u_b(.clk(clk), .en(/* TODO: connect */), .r(/* TODO: connect */));\nendmodule\n");
  EXPECT_EQ(warnings, std::vector<std::string>{"no signal named `en` is in scope at t.sv:3 and something else in `t` "
                                               "already drives `r`, so those connections were left as `/* TODO: "
                                               "connect */`."});
}

// A port the module declares in one arm of an `ifdef exists only where that arm is compiled: a connection to it
// outside the arm would not elaborate without it, so tarvex refuses rather than write one.
TEST(ConnectMissingPorts, RefusesAPortDeclaredInAConditionalArm) {
  const Project project{
      {"m.sv", "module m (\n  input a,\n`ifdef X\n  input b,\n`endif\n  input c\n);\nendmodule\n"},
      {"t.sv", "module t;\n  wire a, b, c;\n  m u (.a(a));\nendmodule\n"},
  };
  const auto result = propagate_ports(project.sources, base::Path("t.sv"), project.at("t.sv", "u"));
  ASSERT_FALSE(result) << project.applied(*result).at("t.sv");
  EXPECT_EQ(
      result.error(),
      "`m` declares `b` inside the arm opened by `` `ifdef X `` at m.sv:3, so a connection to it exists only where "
      "that arm is compiled; tarvex made no edits — connect it by hand.");
  // Balanced directives before a port leave it outside every arm.
  const Project balanced{
      {"m.sv", "module m (\n`ifdef X\n  input a,\n`endif\n  input c\n);\nendmodule\n"},
      {"t.sv", "module t;\n  wire a, c;\n  m u (.a(a));\nendmodule\n"},
  };
  EXPECT_EQ(outcome(balanced, propagate_ports(balanced.sources, base::Path("t.sv"), balanced.at("t.sv", "u"))),
            "module t;\n  wire a, c;\n  m u (.a(a), .c(c));\nendmodule\n");
}

TEST(ExpandWildcard, WritesWhatTheStarBinds) {
  const std::string fifo =
      "interface bus_if;\nendinterface\nmodule fifo(input clk, rst, bus_if bus, output full);\nendmodule\n";
  struct Case {
    std::string_view top, after, warning;
  };
  const Case cases[] = {
      // An interface instance binds like a net; `full` has nothing to bind to.
      {"module t;\n  wire c, rst;\n  bus_if bus();\n  fifo u(.clk(c), .*);\nendmodule\n",
       "module t;\n  wire c, rst;\n  bus_if bus();\n  fifo u(.clk(c), .rst(rst), .bus(bus), .full());\nendmodule\n",
       "no net, variable or port named `full` is declared where `u` is instantiated (t.sv:4), so `.*` never bound it "
       "— tarvex wrote it unconnected."},
      {"module t;\n  wire clk, rst, full;\n  bus_if bus();\n  fifo u(\n    .* // rest\n  );\nendmodule\n",
       "module t;\n  wire clk, rst, full;\n  bus_if bus();\n  fifo u(\n    .clk(clk), // rest\n    .rst(rst),\n"
       "    .bus(bus),\n    .full(full)\n  );\nendmodule\n",
       ""},
      {"module t;\n  fifo u(.*, .*);\nendmodule\n",
       "refused: `u` writes `.*` 2 times, which is illegal; tarvex will not guess what it means.", ""},
      {"module t;\n  fifo u(a, b);\nendmodule\n",
       "refused: `u` connects `fifo`'s ports by position; there is no `.*` to expand.", ""},
      {"module t;\n  fifo u(.clk(a), .rst(b), .bus(c), .full(d), .*);\nendmodule\n",
       "refused: `u` already connects every port `fifo` declares, so its `.*` binds nothing.", ""},
      {"module t;\n  fifo u(\n`ifdef X\n  .clk(a),\n`endif\n  .*);\nendmodule\n",
       "refused: `u`'s connection list carries compiler directives, so which ports `.*` binds depends on the "
       "configuration; tarvex does not preprocess, so it made no edits.",
       ""},
  };
  for (const Case& c : cases) {
    const Project project{{"fifo.sv", fifo}, {"t.sv", std::string(c.top)}};
    std::vector<std::string> warnings;
    EXPECT_EQ(
        outcome(project, expand_wildcard(project.sources, base::Path("t.sv"), project.at("t.sv", "u")), &warnings),
        c.after)
        << c.top;
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.warning)});
  }
}

}  // namespace
}  // namespace vlog_refactor::ports
