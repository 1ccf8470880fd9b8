// Extracting items into a new module: the texts it writes, the ports it infers, and every crossing it refuses.
#include "vlog_refactor/extract/extract.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/icarus.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/vlog_refactor/project.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/extract/region.hpp"

namespace vlog_refactor::extract {
namespace {

using testing::Project;
using testing::sentences;

struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<std::string> warnings;
  std::string refusal;
};

// Extracts the text from the first spelling of `from` to the end of the first spelling of `to` after it.
Outcome extracted(const Project& project, std::string_view from, std::string_view to, std::string name = "blk",
                  bool same_file = false, std::string path = "top.sv") {
  const std::string_view text = project.text(path);
  const auto start = static_cast<std::uint32_t>(text.find(from));
  const auto end = static_cast<std::uint32_t>(text.find(to, start) + to.size());
  const auto result = extract_module(project.sources, {base::Path(path), start, end}, {name, same_file});
  if (!result) return {{}, {}, result.error()};
  EXPECT_TRUE(testing::elaborates_as_before(project, *result));
  return {project.applied(*result), sentences(result->warnings), {}};
}

Outcome extracted(std::string_view top, std::string_view from, std::string_view to, bool same_file = false) {
  return extracted(Project{{"top.sv", std::string(top)}}, from, to, "blk", same_file);
}

TEST(ExtractModule, CarriesParametersPortsAndTheFileLineEnding) {
  const std::string top =
      "module top #(parameter W = 8) (\r\n  input clk,\r\n  input logic [W-1:0] a, b,\r\n  output logic [W-1:0] y\r\n"
      ");\r\n  // the sum\r\n  always_ff @(posedge clk) y <= a + b;\r\nendmodule\r\n";
  const Project project{{"rtl/top.sv", top}};
  const Outcome outcome = extracted(project, "// the sum", "b;", "acc", false, "rtl/top.sv");
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_EQ(outcome.files.at("rtl/acc.sv"),
            "module acc #(\r\n  parameter W = 8\r\n) (\r\n  input clk,\r\n  input logic [W-1:0] a,\r\n"
            "  input logic [W-1:0] b,\r\n  output logic [W-1:0] y\r\n);\r\n  // the sum\r\n"
            "  always_ff @(posedge clk) y <= a + b;\r\nendmodule\r\n");
  EXPECT_EQ(outcome.files.at("rtl/top.sv"),
            "module top #(parameter W = 8) (\r\n  input clk,\r\n  input logic [W-1:0] a, b,\r\n"
            "  output logic [W-1:0] y\r\n);\r\n  acc #(\r\n    .W(W)\r\n  ) u_acc (\r\n    .clk(clk),\r\n"
            "    .a(a),\r\n    .b(b),\r\n    .y(y)\r\n  );\r\nendmodule\r\n");
  EXPECT_EQ(outcome.warnings,
            (std::vector<std::string>{
                "`acc` was written to a new file, `acc.sv`.",
                "tarvex gave `acc` 4 ports and 1 parameter from the names the selection reads and drives; check the "
                "directions before you rely on them."}));

  const std::string twice = top.substr(0, top.find("endmodule")) + "  assign y = a;\r\nendmodule\r\n";
  EXPECT_EQ(extracted(Project{{"rtl/top.sv", twice}}, "// the sum", "b;", "acc", false, "rtl/top.sv").refusal,
            "`y` is driven on both sides of the selection.");
}

TEST(ExtractModule, SameFileGoesBelowTheModule) {
  const std::string top = "module top (input a, output y);\n  assign y = ~a;\nendmodule\n";
  const Outcome outcome = extracted(top, "assign", ";", true);
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files.at("top.sv"),
            "module top (input a, output y);\n  blk u_blk (\n    .a(a),\n    .y(y)\n  );\nendmodule\n\n"
            "module blk (\n  input a,\n  output y\n);\n  assign y = ~a;\nendmodule\n\n");
  EXPECT_EQ(outcome.warnings.front(),
            "`blk` was written below its neighbour in `top.sv`: this editor did not say it can create files, so "
            "tarvex did not make one.");
}

// A module that must carry a parameter reads it before the enclosing module's own declaration of it when both stand
// in one file; the same module goes into the same file as into a new one.
TEST(ExtractModule, AParameterCarriedIntoTheSameFileOrANewOne) {
  const std::string head =
      "module p #(parameter int W = 4) (input logic [W-1:0] a, output logic [W-1:0] y, output logic z);\n";
  const std::string text = head + "  assign y = a;\n  assign z = a[0];\nendmodule\n";
  struct Case {
    std::string_view from, to, enclosing, module;
  };
  const Case cases[] = {
      {"assign y", ";", "  sub #(\n    .W(W)\n  ) u_sub (\n    .a(a),\n    .y(y)\n  );\n  assign z = a[0];\n",
       "module sub #(\n  parameter int W = 4\n) (\n  input logic [W-1:0] a,\n  output logic [W-1:0] y\n);\n"
       "  assign y = a;\nendmodule\n"},
      {"assign z", ";", "  assign y = a;\n  sub #(\n    .W(W)\n  ) u_sub (\n    .a(a),\n    .z(z)\n  );\n",
       "module sub #(\n  parameter int W = 4\n) (\n  input logic [W-1:0] a,\n  output logic z\n);\n"
       "  assign z = a[0];\nendmodule\n"},
  };
  const Project project{{"p.sv", text}};
  for (const Case& c : cases) {
    const std::string enclosing = head + std::string(c.enclosing) + "endmodule\n";
    const Outcome same = extracted(project, c.from, c.to, "sub", true, "p.sv");
    EXPECT_EQ(same.refusal, "") << c.from;
    EXPECT_EQ(same.files, (std::map<std::string, std::string>{{"p.sv", enclosing.substr(0, enclosing.size() - 1) +
                                                                           "\n\n" + std::string(c.module) + "\n"}}))
        << c.from;
    const Outcome apart = extracted(project, c.from, c.to, "sub", false, "p.sv");
    EXPECT_EQ(apart.refusal, "") << c.from;
    EXPECT_EQ(apart.files, (std::map<std::string, std::string>{{"p.sv", enclosing}, {"sub.sv", std::string(c.module)}}))
        << c.from;
  }
}

TEST(ExtractModule, TypesOfTheCrossingDeclarations) {
  struct Case {
    std::string_view top, from, to, module;
  };
  const Case cases[] = {
      // A body port and the declaration that completes it are one port.
      {"module top (a, y);\n  input signed [7:0] a;\n  wire [7:0] a;\n  output [7:0] y;\n  reg [7:0] y;\n"
       "  always @* y = a;\nendmodule\n",
       "always", "a;",
       "module blk (\n  input wire signed [7:0] a,\n  output reg [7:0] y\n);\n  always @* y = a;\nendmodule\n"},
      // Header parameters inherit their type from the element before, as ports do.
      {"module top #(parameter int A = 1, B = 2) (input [A-1:0] x, output [B-1:0] y);\n  assign y = x;\nendmodule\n",
       "assign", ";",
       "module blk #(\n  parameter int A = 1,\n  parameter int B = 2\n) (\n  input [A-1:0] x,\n"
       "  output [B-1:0] y\n);\n  assign y = x;\nendmodule\n"},
      // A member written is the whole variable written.
      {"package p;\n  typedef struct packed { logic f; } s_t;\nendpackage\nmodule top (input clk);\n  import p::*;\n"
       "  s_t s;\n  always @(posedge clk) s.f <= 1;\nendmodule\n",
       "always", "1;",
       "module blk\n  import p::*;\n(\n  input clk,\n  output s_t s\n);\n  always @(posedge clk) s.f <= 1;\n"
       "endmodule\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = extracted(c.top, c.from, c.to, false);
    EXPECT_EQ(outcome.refusal, "") << c.top;
    if (outcome.refusal.empty()) {
      EXPECT_EQ(outcome.files.at("blk.sv"), c.module) << c.top;
    }
  }
}

TEST(ExtractModule, ImportsReachTheNewFile) {
  const std::string pkg = "package p;\n  typedef logic [3:0] word_t;\nendpackage\n";
  // The port's type is all that needs the package; the import stands before the module.
  const Project project{
      {"p.sv", pkg},
      {"top.sv", "import p::*;\nmodule top (input word_t a, output word_t y);\n  assign y = a;\nendmodule\n"}};
  const Outcome outcome = extracted(project, "assign", ";");
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_EQ(outcome.files.at("blk.sv"),
            "module blk\n  import p::*;\n(\n  input word_t a,\n  output word_t y\n);\n  assign y = a;\nendmodule\n");
  EXPECT_EQ(outcome.warnings.back(), "`blk` imports `p::*`, which the selection needed.");
}

TEST(ExtractModule, SameFileModulesAndPathsThatStayVisible) {
  // `.a` and `.y` name the ports of a module in the same file, which a new file sees as well.
  const std::string top =
      "module sub (input a, output y);\n  assign y = a;\nendmodule\nmodule top (input x, output z);\n"
      "  sub u (.a(x), .y(z));\nendmodule\n";
  const Outcome outcome = extracted(top, "sub u", ";");
  EXPECT_EQ(outcome.refusal, "");

  const std::string local =
      "localparam int K = 3;\nmodule top (input [K-1:0] x, output [K-1:0] z);\n  assign z = x + K;\nendmodule\n";
  EXPECT_EQ(extracted(local, "assign", ";").refusal,
            "the selection uses `K`, which is declared outside `top` in the same file; a module in a file of its own "
            "would not see it, so tarvex made no edits.");
  EXPECT_EQ(extracted(local, "assign", ";", true).refusal, "");
}

TEST(ExtractModule, Refusals) {
  struct Case {
    std::string_view top, from, to, refusal;
  };
  const Case cases[] = {
      {"module top (input a, output y);\n  wire w;\n  assign w = a;\n  sub u (.w, .y(y));\nendmodule\n", "wire w",
       "= a;",
       "`w` is declared inside the selection and used outside it; move the declaration of `w` out of the selection "
       "first."},
      // `.*` binds `w` to a module that has such a port.
      {"module top (input a, output y);\n  wire w;\n  assign w = a;\n  sub u (.*);\nendmodule\n", "wire w", "= a;",
       "`w` is declared inside the selection and used outside it; move the declaration of `w` out of the selection "
       "first."},
      {"module top (input a, output y);\n  assign w = a;\n  assign y = w;\nendmodule\n", "assign w", ";",
       "tarvex lost track of the declaration of `w`, so it made no edits."},
      {"module top (input clk, input d, output reg q);\n  always @(posedge clk) `FF(q, d)\nendmodule\n", "always",
       ")\n",
       "the selection's boundary runs between `q` and a macro invocation or text tarvex does not read that spells "
       "it, so tarvex cannot tell whether it must cross; no edits were made."},
      {"module top (input clk, output reg q);\n  sub u_sub ();\n  always @(posedge clk) q <= u_sub.r;\nendmodule\n",
       "always", "r;",
       "the selection reads `u_sub.r` through the design hierarchy, and a hierarchical path does not survive being "
       "moved into another module; tarvex made no edits."},
      // `$` belongs to a name, so the path still starts at the instance.
      {"module top (input clk, output reg q);\n  localparam int k$1 = 0;\n  sub u_sub [1:0] ();\n"
       "  always @(posedge clk) q <= u_sub[k$1].r;\nendmodule\n",
       "always", "r;",
       "the selection reads `u_sub.r` through the design hierarchy, and a hierarchical path does not survive being "
       "moved into another module; tarvex made no edits."},
      {"module top (input a, output y);\n  logic [7:0] mem [0:3];\n  assign y = mem[0][a];\nendmodule\n", "assign", ";",
       "`mem` crosses the selection's boundary and `top` declares it with an unpacked dimension; tarvex does not "
       "turn one into a port this round."},
      {"module top #(parameter int T [2] = '{1, 2}) (input a, output y);\n  assign y = a + T[0];\nendmodule\n",
       "assign", ";",
       "`top`'s `T` has an unpacked dimension, and tarvex does not carry one into a new module's header this "
       "round."},
      {"module top (bus_if.mp bus, output y);\n  sub u (.b(bus), .y(y));\nendmodule\n", "sub u", ";",
       "`top`'s port `bus` is an interface, and tarvex makes ports only of signals it can give a direction, so it "
       "made no edits."},
      {"module top (input a, output y);\n  task t(output o); o = 1; endtask\n  always @* t(y);\nendmodule\n", "always",
       "(y);",
       "the selection passes `y` to a task or function, and only that routine's declaration says whether it is an "
       "argument in or out; tarvex will not guess a port direction from it."},
      {"module top (input a, output y);\n  typedef logic [1:0] t_t;\n  t_t v;\n  assign y = v[0];\n  assign v = a;\n"
       "endmodule\n",
       "assign y", ";",
       "`top` declares `v` with something that names `t_t`, which is neither a parameter nor a name a module in "
       "another file could reach; tarvex made no edits."},
      {"`timescale 1ns/1ps\nmodule top (input a, output y);\n  assign y = a;\nendmodule\n", "assign", ";",
       "`line 1` writes `` `timescale `` before the module the selection is in, and a new file would not inherit it; "
       "extract into the same file, or move the directive into an include both files use."},
      {"module top (input a, output y);\n  assign y = a\nendmodule\n", "assign", "a",
       "top.sv does not parse (expected `;` (found \"endmodule\") at line 3), so tarvex will not extract from it."},
  };
  for (const Case& c : cases) {
    const Project project{{"top.sv", std::string(c.top)},
                          {"sub.sv", "module sub (input b, input w, output y);\nendmodule\n"}};
    EXPECT_EQ(extracted(project, c.from, c.to).refusal, c.refusal) << c.top;
  }
}

TEST(ExtractModule, NamesAndFiles) {
  const std::string top = "module top (input a, output y);\n  assign y = a;\nendmodule\n";
  const auto refusal = [&](const Project& project, std::string name) {
    return extracted(project, "assign", ";", std::move(name)).refusal;
  };
  const Project alone{{"top.sv", top}};
  EXPECT_EQ(refusal(alone, "9lives"),
            "`9lives` is not a plain SystemVerilog identifier, and tarvex will not name a module — or a file — with "
            "anything else.");
  EXPECT_EQ(refusal(alone, "a-b"), refusal(alone, "a-b"));
  EXPECT_NE(refusal(alone, "a-b"), "");
  EXPECT_EQ(refusal(alone, "ok_1$"), "");
  EXPECT_EQ(refusal(Project{{"top.sv", top}, {"blk.sv", "  \n"}}, "blk"), "");
  EXPECT_EQ(refusal(Project{{"top.sv", top}, {"blk.sv", "// taken\n"}}, "blk"),
            "there is already a `blk.sv` beside this file; pick another name.");
  EXPECT_EQ(refusal(Project{{"top.sv", top}, {"p.sv", "package blk;\nendpackage\n"}}, "blk"),
            "the workspace already declares `blk`; pick a name nothing else uses.");
  EXPECT_EQ(refusal(Project{{"top.sv", top}, {"b.sv", top}}, "blk"),
            "`top` is declared in more than one indexed file (b.sv, top.sv), so tarvex cannot tell which one the "
            "selection belongs to.");
}

TEST(ExtractRegion, ShapesOfTheSelection) {
  struct Case {
    std::string_view text;
    std::uint32_t start, end;
    std::string_view answer;  // the region's text, or the refusal
  };
  const std::string_view text =
      "module top;\n  // lead\n  wire a;\n\tlocalparam L = 1;\n  always @* b = a;\n  initial a = 0;\nendmodule\n"
      "program p;\n  int x;\nendprogram\n";
  const auto at = [&](std::string_view what, std::size_t plus = 0) {
    return static_cast<std::uint32_t>(text.find(what) + plus);
  };
  const Case cases[] = {
      {text, at("wire a;", 7), at("wire a;", 7), "wire a;"},
      {text, at("// lead"), at("wire a;", 7), "// lead\n  wire a;"},
      {text, at("lead"), at("wire a;", 7), "wire a;"},
      {text, at("wire a;", 7) + 1, at("wire a;", 7) + 1,
       "the selection covers no module item, so there is nothing to extract."},
      {text, at("wire"), at("localparam", 17),
       "the selection holds a `localparam` declaration, which belongs to the "
       "module that wrote it; tarvex does not move one into a new module."},
      {text, at("// lead"), at("always", 5),
       "the selection cuts an item in half; tarvex extracts whole module items, so select from the start of the first "
       "one to the end of the last."},
      {text, at("always"), at("initial", 14),
       "the selection holds an `initial` block; that is testbench code whose meaning depends on when it runs, and "
       "tarvex does not move one into another module this round."},
      {text, at("wire"), at("int x"),
       "the selection is not inside one module's body, so there is nothing for tarvex to extract from."},
      {text, at("int x"), at("int x", 6),
       "the selection is inside a `program`, whose items are testbench code whose meaning depends on when it runs; "
       "tarvex extracts out of a `module`."},
  };
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  for (const Case& c : cases) {
    const auto region = region::Region::read(parse.file.items, c.text, c.start, c.end);
    const std::string answer =
        region ? std::string(c.text.substr(region->range.start, region->range.end - region->range.start))
               : region.error();
    EXPECT_EQ(answer, c.answer) << c.start << ".." << c.end;
  }
  EXPECT_EQ(region::indent_at("module m;\n\t  x;", 14), "\t  ");
  EXPECT_EQ(region::indent_at("module m; x;", 10), "");
}

TEST(ExtractSite, OffersWhatTheCommandWouldGetPast) {
  const std::string text =
      "module top import p::*; (input a, input r::t b);\n  import q::*;\n  sub u (.a(a));\n"
      "  initial $display(a, s::K);\nendmodule\n";
  const auto site = extract_site(text, static_cast<std::uint32_t>(text.find("sub")),
                                 static_cast<std::uint32_t>(text.find("(a));") + 5));
  ASSERT_TRUE(site);
  EXPECT_EQ(site->default_name, "top_extracted");
  // A package named outright is needed as an imported one is: the new module writes `r::t` as it stands.
  EXPECT_EQ(site->needed_names, (std::vector<std::string>{"top", "sub", "p", "q", "r", "s"}));
  EXPECT_FALSE(extract_site(text, static_cast<std::uint32_t>(text.find("initial")),
                            static_cast<std::uint32_t>(text.find("initial"))));
}

// What Icarus Verilog says of every file the extraction leaves, each read in the generation its extension names.
support::Elaboration elaborated(const std::map<std::string, std::string>& files) {
  const support::TempDir dir;
  std::vector<std::string> names;
  for (const auto& [path, text] : files) {
    dir.write(path, text);
    names.push_back(path);
  }
  return support::elaborate(dir.absolute(""), names);
}

// A module's input is a net: `input reg` is no port Verilog or SystemVerilog reads. In a Verilog file only a net
// can be driven by an instance, so the enclosing module's `reg` that the new instance drives becomes a `wire`.
TEST(ExtractModule, VariablesThatCrossTheCutBecomeNetsWhereTheLanguageWantsThem) {
  const std::string leaf =
      "module leaf(input wire clk, input wire [3:0] a, output reg [3:0] q);\n  reg [3:0] r;\n"
      "  always @(posedge clk) r <= a;\n  always @(posedge clk) q <= r;\nendmodule\n";
  const std::string instance = "  part u_part (\n    .clk(clk),\n    .q(q),\n    .r(r)\n  );\n";
  const auto body = [&](std::string_view head, std::string_view input) {
    return fmt::format(
               "module leaf(input wire clk, input wire [3:0] a, output {} [3:0] q);\n  reg [3:0] r;\n"
               "  always @(posedge clk) r <= a;\n{}endmodule\n",
               head, instance) +
           fmt::format(
               "module part (\n  input wire clk,\n  output reg [3:0] q,\n  input {} [3:0] r\n);\n"
               "  always @(posedge clk) q <= r;\nendmodule\n",
               input);
  };
  struct Case {
    std::string path;
    bool same_file;
    std::string head, input;  // of the enclosing module's `q`, and of the new module's `r`
  };
  const Case cases[] = {
      {"leaf.v", false, "wire", "logic"},
      {"leaf.v", true, "wire", "wire"},
      {"leaf.sv", false, "reg", "logic"},
      {"leaf.sv", true, "reg", "logic"},
  };
  for (const Case& c : cases) {
    const Project project{{c.path, leaf}};
    const Outcome outcome = extracted(project, "always @(posedge clk) q", "r;", "part", c.same_file, c.path);
    ASSERT_EQ(outcome.refusal, "") << c.path;
    const std::string expected = body(c.head, c.input);
    const std::size_t split = expected.find("module part");
    if (c.same_file) {
      EXPECT_EQ(outcome.files.at(c.path), expected.substr(0, split) + "\n" + expected.substr(split) + "\n") << c.path;
    } else {
      EXPECT_EQ(outcome.files.at(c.path), expected.substr(0, split)) << c.path;
      EXPECT_EQ(outcome.files.at("part.sv"), expected.substr(split)) << c.path;
    }
    const support::Elaboration elaboration = elaborated(outcome.files);
    EXPECT_TRUE(elaboration.ok) << c.path << (c.same_file ? " (same file)\n" : "\n") << elaboration.messages;
  }
}

TEST(ExtractModule, AVariableThatCannotBecomeANetRefuses) {
  struct Case {
    std::string path, text, from, to, refusal;
  };
  const Case cases[] = {
      // `p` shares the `reg` of `q`, and the enclosing module still writes it procedurally.
      {"leaf.v",
       "module leaf(input wire clk, input wire a, output reg q, p);\n  always @(posedge clk) p <= a;\n"
       "  always @(posedge clk) q <= a;\nendmodule\n",
       "always @(posedge clk) q", "a;",
       "the new module would drive `q`, which `leaf` declares as a variable, and in a Verilog file an instance can "
       "drive only a net; tarvex turns a `reg` into a `wire` only where it is declared alone and without an initial "
       "value, so it made no edits."},
      {"leaf.v",
       "module leaf(input wire clk, input wire a, output wire y);\n  integer n;\n  always @(posedge clk) n = a;\n"
       "  assign y = n[0];\nendmodule\n",
       "always", "a;",
       "the new module would drive `n`, which `leaf` declares as a variable, and in a Verilog file an instance can "
       "drive only a net; tarvex turns a `reg` into a `wire` only where it is declared alone and without an initial "
       "value, so it made no edits."},
      {"leaf.sv",
       "module leaf(input logic clk, output logic y);\n  integer n;\n  always_ff @(posedge clk) n <= n + 1;\n"
       "  assign y = n[0];\nendmodule\n",
       "assign", ";",
       "`n` would be an input of the new module, and `leaf` declares it with the variable type `integer`, which an "
       "input port cannot have; tarvex made no edits."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extracted(Project{{c.path, c.text}}, c.from, c.to, "part", false, c.path).refusal, c.refusal) << c.text;
  }
}

// `$past(w)` reads `w`; `$sscanf` writes its outputs.
TEST(ExtractModule, SystemFunctionsThatOnlyReadTheirArgumentsDriveNothing) {
  const std::string head =
      "module t(input logic clk, input logic a, input logic b, output logic w, output logic p);\n"
      "  assign w = a & b;\n";
  const std::string drives =
      "the selection drives `w`, and something outside it passes the same name to a task or function, which may "
      "drive it too; tarvex will not make it an output over that.";
  struct Case {
    std::string uses, refusal;
  };
  const Case cases[] = {
      {"  always_ff @(posedge clk) p <= $past(w);\n", ""},
      {"  always_ff @(posedge clk) p <= $stable(w) || $rose(w) || $fell(w) || $changed(w);\n", ""},
      {"  always_ff @(posedge clk) p <= $onehot0({w, a}) || $countones({w, b}) > 1 || $isunknown(w);\n", ""},
      {"  always_ff @(posedge clk) p <= $unsigned(w) + $bits(w);\n", ""},
      {"  always @(posedge clk) $display(\"%b\", w);\n", ""},
      {"  always @(posedge clk) $display(\"%0d\", $countones({w, f(w)}));\n  function logic f(inout logic x); "
       "return x; endfunction\n",
       drives},
      {"  initial $sscanf(\"1\", \"%b\", w);\n", drives},
      {"  integer fd;\n  always @(posedge clk) fd = $fscanf(fd, \"%b\", w);\n", drives},
  };
  for (const Case& c : cases) {
    const Project project{{"t.sv", head + c.uses + "endmodule\n"}};
    const Outcome outcome = extracted(project, "assign w", ";", "blk", false, "t.sv");
    EXPECT_EQ(outcome.refusal, c.refusal) << c.uses;
    if (!outcome.refusal.empty()) continue;
    const support::Elaboration elaboration = elaborated(outcome.files);
    EXPECT_TRUE(elaboration.ok) << c.uses << elaboration.messages;
  }
}

// An instance outside the selection drives only what its outputs connect to; what tarvex cannot decide may drive
// what it names, and the refusal says which instance and port.
TEST(ExtractModule, AnInstanceOutsideDrivesOnlyThroughItsOutputs) {
  const std::string lib =
      "module chk(input wire a, input wire b, output wire y, inout wire io);\nendmodule\n"
      "module mon(input wire a, input wire o);\nendmodule\n"
      "module src(input wire a, output wire o);\nendmodule\n";
  const auto drives = [](std::string_view by) {
    return fmt::format(
        "the selection drives `o`, and outside it {}; that may drive it too, so tarvex will not make it an output.",
        by);
  };
  struct Case {
    std::string uses, refusal;
  };
  const Case cases[] = {
      {"  chk u_chk(.a(a), .b(o));\n", ""},
      {"  mon u_mon(.*);\n", ""},
      {"  chk u_chk(.a(a), .y(o));\n", drives("`u_chk` connects it to `chk`'s output `y`")},
      {"  chk u_chk(.a(a), .io(o));\n", drives("`u_chk` connects it to `chk`'s inout `io`")},
      {"  chk u_chk(.a(a), .zz(o));\n", drives("`u_chk` connects it to `.zz`, a port `chk` does not declare")},
      {"  odd u_odd(.b(o));\n", drives("`u_odd` connects it to `.b` of `odd`, a module tarvex cannot read")},
      {"  chk u_chk(a, o);\n", drives("`u_chk` connects it to `chk` by position")},
      {"  src u_src(.*);\n", drives("`u_src` binds it with `.*` to `src`'s output `o`")},
      {"  buf g(o, a);\n", drives("the `buf` gate `g` connects it")},
      // A gate reads every terminal but those it drives.
      {"  wire x;\n  and g(x, o, a);\n", ""},
      {"  tran g(o, a);\n", drives("the `tran` gate `g` connects it")},
  };
  for (const Case& c : cases) {
    const Project project{
        {"lib.sv", lib},
        {"top.sv", "module top(input wire a, output wire o);\n  assign o = a;\n" + c.uses + "endmodule\n"}};
    const Outcome outcome = extracted(project, "assign o", ";");
    EXPECT_EQ(outcome.refusal, c.refusal) << c.uses;
    if (!outcome.refusal.empty()) continue;
    const support::Elaboration elaboration = elaborated(outcome.files);
    EXPECT_TRUE(elaboration.ok) << c.uses << elaboration.messages;
  }
}

// A directive's name begins with a backtick, so the refusal quotes it in a span of two.
TEST(ExtractModule, ADirectiveAboveTheModuleIsQuotedWhole) {
  EXPECT_EQ(extracted("`default_nettype none\nmodule top (input wire a, output wire y);\n  assign y = a;\nendmodule\n",
                      "assign", ";")
                .refusal,
            "`line 1` writes `` `default_nettype `` before the module the selection is in, and a new file would not "
            "inherit it; extract into the same file, or move the directive into an include both files use.");
}

// A selection of whole items one of which may not move says why, rather than that nothing is there.
TEST(ExtractSite, ASelectionOfAnItemThatMayNotMoveSaysWhy) {
  const std::string text = "module top (output reg q);\n  initial q = 0;\n  always @* q = 1;\nendmodule\n";
  const auto at = [&](std::string_view what, std::size_t plus = 0) {
    return static_cast<std::uint32_t>(text.find(what) + plus);
  };
  EXPECT_FALSE(extract_site(text, at("initial"), at("0;", 2)));
  EXPECT_EQ(unmovable_at(text, at("initial"), at("0;", 2)),
            "the selection holds an `initial` block; that is testbench code whose meaning depends on when it runs, and "
            "tarvex does not move one into another module this round.");
  // What cannot be widened to whole items has no such sentence.
  EXPECT_EQ(unmovable_at(text, at("initial", 3), at("0;")), std::nullopt);
  EXPECT_EQ(unmovable_at(text, at("always"), at("always")), std::nullopt);
}

}  // namespace
}  // namespace vlog_refactor::extract
