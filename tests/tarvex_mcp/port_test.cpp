// The tool `port` over a small project on disk: what it writes, what it says, and every refusal leaving every
// byte as it was.
#include "tarvex_mcp/tools/port.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tests/support/icarus.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools {
namespace {

using testing::HasSubstr;

class Port : public testing::Test {
 protected:
  explicit Port(std::initializer_list<std::pair<std::string, std::string>> files) : dir_(files) {}

  Answer port(const json::Json& arguments) {
    if (!project_) {
      std::string log;
      project_ = project::Project::load({.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}}, log);
    }
    project_->walked = false;
    return port::port(*project_, arguments);
  }
  std::string file(const std::string& path) const { return dir_.read(path); }

  support::TempDir dir_;
  std::optional<project::Project> project_;
};

// A header aligned in columns, two instances by name in one file (one aligned, one on a line), one that does not
// connect `clk`, and one by position of another module.
class AddAfter : public Port {
 protected:
  AddAfter()
      : Port({{"fifo.sv",
               "module fifo (\n"
               "    input  logic       clk,\n"
               "    input  logic       rst_n,  // active low\n"
               "    output logic [7:0] data_o\n"
               ");\n"
               "  assign data_o = '0;\n"
               "endmodule\n"},
              {"top.sv",
               "module top;\n"
               "  logic clk, rst_n, en;\n"
               "  logic [7:0] d0, d1;\n"
               "  fifo u0 (\n"
               "      .clk    (clk  ),\n"
               "      .rst_n  (rst_n),\n"
               "      .data_o (d0   )\n"
               "  );\n"
               "  fifo u1 (.clk(clk), .rst_n(rst_n), .data_o(d1));\n"
               "endmodule\n"},
              {"other.sv",
               "module other;\n"
               "  logic rst_n, en;\n"
               "  fifo u2 (.rst_n(rst_n), .data_o());\n"
               "endmodule\n"}}) {}
};

TEST_F(AddAfter, TheHeaderAndEachInstanceFollowTheirLayout) {
  const Answer answer = port({{"module", "fifo"}, {"add", " input logic en "}, {"after", "clk"}});
  ASSERT_FALSE(answer.error) << answer.text;
  EXPECT_EQ(answer.text,
            "added port en in module fifo: 3 instantiations in 2 files\n"
            "warning: `u2` in other.sv: the connection of `en` was appended at the end (it does not connect "
            "`.clk`).\n");
  EXPECT_EQ(file("fifo.sv"),
            "module fifo (\n"
            "    input  logic       clk,\n"
            "    input  logic       en,\n"
            "    input  logic       rst_n,  // active low\n"
            "    output logic [7:0] data_o\n"
            ");\n"
            "  assign data_o = '0;\n"
            "endmodule\n");
  EXPECT_EQ(file("top.sv"),
            "module top;\n"
            "  logic clk, rst_n, en;\n"
            "  logic [7:0] d0, d1;\n"
            "  fifo u0 (\n"
            "      .clk    (clk  ),\n"
            "      .en     (en   ),\n"
            "      .rst_n  (rst_n),\n"
            "      .data_o (d0   )\n"
            "  );\n"
            "  fifo u1 (.clk(clk), .en(en), .rst_n(rst_n), .data_o(d1));\n"
            "endmodule\n");
  EXPECT_EQ(file("other.sv"),
            "module other;\n"
            "  logic rst_n, en;\n"
            "  fifo u2 (.rst_n(rst_n), .data_o(), .en(en));\n"
            "endmodule\n");
}

// A port list that ends in an `ifdef arm: the arm is judged where the new port lands, not at the list's end.
class AddBeforeAnArm : public Port {
 protected:
  AddBeforeAnArm()
      : Port({{"f.sv",
               "module f (\n"
               "    input  wire a,\n"
               "    input  wire b,\n"
               "    output wire y\n"
               "`ifdef X\n"
               "  , output wire z\n"
               "`endif\n"
               ");\n"
               "endmodule\n"}}) {}
};

TEST_F(AddBeforeAnArm, LandsOutsideTheArm) {
  const std::string before = file("f.sv");
  const Answer inside = port({{"module", "f"}, {"add", "input wire c"}});
  ASSERT_TRUE(inside.error);
  EXPECT_THAT(inside.text, HasSubstr("the new port would land inside the arm opened by `` `ifdef X `` at f.sv:5"));
  EXPECT_EQ(file("f.sv"), before);

  const Answer placed = port({{"module", "f"}, {"add", "input wire c"}, {"after", "a"}});
  ASSERT_FALSE(placed.error) << placed.text;
  EXPECT_EQ(file("f.sv"),
            "module f (\n"
            "    input  wire a,\n"
            "    input  wire c,\n"
            "    input  wire b,\n"
            "    output wire y\n"
            "`ifdef X\n"
            "  , output wire z\n"
            "`endif\n"
            ");\n"
            "endmodule\n");
}

// `.*` binds a new port only to a signal of its name; without one the instance gets a connection of its own beside
// the `.*`, at the end or after the port named, and the design still elaborates.
class AddThroughAWildcard : public Port {
 protected:
  AddThroughAWildcard()
      : Port({{"leaf.sv", "module leaf (input logic a, output logic y); assign y = a; endmodule\n"},
              {"top.sv", "module top (input logic a, output logic y); leaf u_all (.*); endmodule\n"}}) {}
};

TEST_F(AddThroughAWildcard, TheNewPortIsConnectedBesideIt) {
  const std::string todo =
      "no signal named `en` is in scope at `u_all` (top.sv:1), so its connection was left as "
      "`/* TODO: connect */`.";
  const Answer added = port({{"module", "leaf"}, {"add", "input logic en"}});
  ASSERT_FALSE(added.error) << added.text;
  EXPECT_EQ(added.text, "added port en in module leaf: 1 instantiation in 1 file\nwarning: " + todo + "\n");
  EXPECT_EQ(file("top.sv"),
            "module top (input logic a, output logic y); leaf u_all (.*, .en(/* TODO: connect */)); endmodule\n");
  if (std::system("command -v yosys >/dev/null") == 0) {
    const std::string elaborate = "cd '" + dir_.absolute("") +
                                  "' && yosys -q -p 'read_verilog -sv leaf.sv top.sv; hierarchy -check -top top' "
                                  ">/dev/null 2>&1";
    EXPECT_EQ(std::system(elaborate.c_str()), 0);
  }
  if (support::has_iverilog()) {
    const support::Elaboration judged = support::elaborate(dir_.absolute(""), {"leaf.sv", "top.sv"});
    EXPECT_TRUE(judged.ok) << judged.messages;
  }

  const Answer after = port({{"module", "leaf"}, {"add", "input logic sel"}, {"after", "a"}});
  ASSERT_FALSE(after.error) << after.text;
  EXPECT_EQ(file("leaf.sv"),
            "module leaf (input logic a, input logic sel, output logic y, input logic en); assign y = a; endmodule\n");
  EXPECT_THAT(file("top.sv"), HasSubstr("leaf u_all (.*, .en(/* TODO: connect */), .sel(/* TODO: connect */));"));
}

}  // namespace
}  // namespace tarvex_mcp::tools

namespace tarvex_mcp::tools {
namespace {

class Refused : public Port {
 protected:
  Refused()
      : Port(
            {{"leaf.sv", "module leaf (input a, b, input e, logic [3:0] c, output d);\n  assign d = a;\nendmodule\n"},
             {"cond.sv", "module cond (\n  input clk,\n`ifdef DBG\n  input dbg,\n`endif\n  input rst\n);\nendmodule\n"},
             {"wide.sv", "module wide (input p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13);\nendmodule\n"},
             {"top.sv",
              "module top;\n  wire a, b, d, clk, rst;\n  wire [3:0] c;\n  leaf u (.a, .b, .e(a), .c, .d);\n"
              "  cond k (.clk, .rst);\n  pair p (a, b);\nendmodule\n"},
             {"pair.sv", "module pair (input x, input y);\nendmodule\n"},
             {"old.sv", "module old (x);\n  input x;\nendmodule\n"}}) {}
};

TEST_F(Refused, EachWithItsSentenceAndNothingWritten) {
  const std::vector<std::string> names = dir_.names();
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(file(name));
  const struct {
    json::Json arguments;
    std::string text;
  } cases[] = {
      // The module is looked for first.
      {{{"module", "nowhere"}, {"add", "input x"}, {"remove", "y"}}, "tarvex indexes no module named `nowhere`."},
      {{{"module", "leaf"}}, "give exactly one of `add` and `remove`."},
      {{{"module", "leaf"}, {"add", "input x"}, {"remove", "a"}}, "give exactly one of `add` and `remove`."},
      {{{"module", "leaf"}, {"remove", "a"}, {"after", "b"}}, "`after` goes with `add`, not `remove`."},
      {{{"module", "leaf"}, {"add", " \t"}}, "a port declaration cannot be empty."},
      {{{"module", "leaf"}, {"add", "input x, input y"}}, "`input x, input y` is not a single ANSI port declaration."},
      {{{"module", "leaf"}, {"add", "input x,"}}, "`input x,` is not a single ANSI port declaration."},
      {{{"module", "leaf"}, {"add", "input x // the x"}},
       "a port declaration tarvex writes into a header must carry no comment."},
      {{{"module", "leaf"}, {"add", "input `W x"}},
       "a port declaration tarvex writes into a header must contain no compiler directive or macro call: tarvex does "
       "not preprocess."},
      {{{"module", "leaf"}, {"add", "logic [1:0] x"}},
       "`logic [1:0] x` does not say a direction; a port tarvex adds must start with `input`, `output` or `inout`."},
      {{{"module", "leaf"}, {"add", "input a"}}, "`leaf` already has a port named `a`."},
      {{{"module", "pair"}, {"add", "input z"}, {"after", "x"}},
       "`p` in top.sv connects `pair` by position, so a port placed after `x` would shift every later connection; "
       "give it named connections first, or omit `after`."},
      // `b` takes `a`'s direction and type; `c` writes a type of its own and takes `input` only from an input.
      {{{"module", "leaf"}, {"add", "input x"}, {"after", "a"}},
       "`b` takes its direction (or type) from the port before it, so a port placed after `a` would change it; name "
       "another `after`."},
      {{{"module", "leaf"}, {"add", "output x"}, {"after", "e"}},
       "`c` takes its direction (or type) from the port before it, so a port placed after `e` would change it; name "
       "another `after`."},
      {{{"module", "leaf"}, {"add", "input x"}, {"after", "f"}}, "`leaf` has no port `f` (its ports: a, b, e, c, d)."},
      {{{"module", "wide"}, {"add", "input x"}, {"after", "q"}},
       "`wide` has no port `q` (its ports: p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, …)."},
      {{{"module", "cond"}, {"add", "input x"}, {"after", "dbg"}},
       "`dbg` sits inside an `ifdef arm of the port list, so a port placed after it would exist in one configuration "
       "only; place it by hand."},
      {{{"module", "old"}, {"add", "input y"}, {"after", "x"}},
       "`after` places a port in an ANSI port list, and `old` has none; omit `after`."},
      {{{"module", "leaf"}, {"remove", "zz"}}, "`leaf` has no port `zz` (its ports: a, b, e, c, d)."},
      {{{"module", "top"}, {"remove", "clk"}}, "`top` has no port `clk` (its ports: )."},
      {{{"module", "leaf"}, {"remove", "a"}}, "`a` is still used inside `leaf` at leaf.sv:2; remove those uses first."},
  };
  for (const auto& c : cases) {
    const Answer answer = port(c.arguments);
    EXPECT_TRUE(answer.error) << json::write(c.arguments);
    EXPECT_EQ(answer.text, c.text) << json::write(c.arguments);
  }
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(file(names[i]), before[i]) << names[i];
}

TEST_F(Refused, AfterAClosedGroupOfDirectivesOrWithTheSameDirection) {
  ASSERT_FALSE(port({{"module", "cond"}, {"add", "input x"}, {"after", "rst"}}).error);
  EXPECT_EQ(file("cond.sv"),
            "module cond (\n  input clk,\n`ifdef DBG\n  input dbg,\n`endif\n  input rst,\n  input x\n);\nendmodule\n");
  EXPECT_THAT(file("top.sv"), HasSubstr("cond k (.clk, .rst, .x(/* TODO: connect */));"));
  ASSERT_FALSE(port({{"module", "leaf"}, {"add", "input logic y"}, {"after", "e"}}).error);
  EXPECT_THAT(file("leaf.sv"), HasSubstr("module leaf (input a, b, input e, input logic y, logic [3:0] c, output d);"));
  EXPECT_THAT(file("top.sv"), HasSubstr("leaf u (.a, .b, .e(a), .y(/* TODO: connect */), .c, .d);"));
  // After the last port, a connection by position is already where the engine put it.
  ASSERT_FALSE(port({{"module", "pair"}, {"add", "input z"}, {"after", "y"}}).error);
  EXPECT_THAT(file("top.sv"), HasSubstr("pair p (a, b, );"));
}

class Removal : public Port {
 protected:
  Removal()
      : Port(
            {{"sub.sv", "module sub (\n  input  clk,\n  input  spare,\n  output q\n);\n  assign q = clk;\nendmodule\n"},
             {"top.sv",
              "module top;\n  wire clk, spare, q;\n  sub u1 (.clk, .spare(spare), .q);\n"
              "  sub u2 (.clk(clk), .spare(1'b0), .q());\nendmodule\n"}}) {}
};

TEST_F(Removal, TakesThePortAndEveryConnectionOut) {
  const Answer answer = port({{"module", " sub "}, {"remove", " spare "}});
  ASSERT_FALSE(answer.error) << answer.text;
  EXPECT_EQ(answer.text,
            "removed port spare in module sub: 2 instantiations in 1 file\n"
            "warning: `.spare(1'b0)` at top.sv:4 was deleted with the port.\n");
  EXPECT_EQ(file("sub.sv"), "module sub (\n  input  clk,\n  output q\n);\n  assign q = clk;\nendmodule\n");
  EXPECT_EQ(file("top.sv"),
            "module top;\n  wire clk, spare, q;\n  sub u1 (.clk, .q);\n  sub u2 (.clk(clk), .q());\nendmodule\n");
}

TEST_F(Removal, AModuleWrittenSinceTheLastWalkIsFound) {
  ASSERT_TRUE(port({{"module", "sub"}, {"add", "input x"}}).text.starts_with("added port x in module sub: "));
  dir_.write("late.sv", "module late (input a);\nendmodule\n");
  const Answer answer = port({{"module", "late"}, {"add", "output b"}});
  EXPECT_EQ(answer.text, "added port b in module late: 0 instantiations in 0 files\n");
  EXPECT_EQ(file("late.sv"), "module late (input a, output b);\nendmodule\n");
}

// A bench copy beside the RTL: neither is guessed at, and the refusal names both, so the caller can narrow the roots.
class TwoDeclarations : public Port {
 protected:
  TwoDeclarations()
      : Port({{"rtl/leaf.sv", "module leaf (input logic clk_i);\nendmodule\n"},
              {"tb/leaf.sv", "module leaf (input logic clk_i);\nendmodule\n"}}) {}
};

TEST_F(TwoDeclarations, AreNamedAndNeitherIsEdited) {
  const std::string refusal =
      "`leaf` is declared in more than one indexed file (rtl/leaf.sv, tb/leaf.sv); tarvex will not guess which "
      "module's ports these are.";
  for (const json::Json& arguments : {json::Json{{"module", "leaf"}, {"add", "input logic rst_ni"}},
                                      json::Json{{"module", "leaf"}, {"remove", "clk_i"}}}) {
    const Answer answer = port(arguments);
    EXPECT_TRUE(answer.error);
    EXPECT_EQ(answer.text, refusal) << json::write(arguments);
  }
  EXPECT_EQ(file("rtl/leaf.sv"), "module leaf (input logic clk_i);\nendmodule\n");
  EXPECT_EQ(file("tb/leaf.sv"), "module leaf (input logic clk_i);\nendmodule\n");
}

}  // namespace
}  // namespace tarvex_mcp::tools
