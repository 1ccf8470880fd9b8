// The verification of edits that move text, as the structural refactorings hand it their plans.
#include <tuple>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "vlog_refactor/check/verify.hpp"

namespace vlog_refactor::check {
namespace {

struct MoveFixture {
  std::vector<scope::Source> sources;
  scope::Scope scope;

  explicit MoveFixture(std::initializer_list<std::pair<const char*, std::string>> files)
      : sources(make(files)), scope(scope::Scope::build(sources)) {}
  static std::vector<scope::Source> make(std::initializer_list<std::pair<const char*, std::string>> files) {
    std::vector<scope::Source> list;
    for (const auto& [path, text] : files) list.push_back({base::Path(path), text});
    return list;
  }
  std::uint32_t at(std::size_t file, std::string_view needle) const {
    return static_cast<std::uint32_t>(scope.text(file).find(needle));
  }
  std::string verify(std::vector<PositionEdits> edits, std::vector<Moving> moving = {}) {
    const std::string_view watched[] = {"w"};
    const auto result = verify_move(scope, edits, watched, "extracting `x` out of `m`", moving);
    return result ? "ok" : result.error();
  }
};

TextEdit edit(std::uint32_t start, std::uint32_t end, std::string text) { return {{start, end}, std::move(text)}; }

// The verdict on moving `block`, which `parent` holds once, out of m.sv into a new x.sv that `header` and the block
// make up, with `instance` written where the block stood.
std::string extraction_verdict(const std::string& parent, const std::string& block, const std::string& instance,
                               const std::string& header) {
  MoveFixture fixture{{"m.sv", parent}, {"x.sv", ""}};
  const auto start = fixture.at(0, block), end = start + static_cast<std::uint32_t>(block.size());
  const std::vector<Moving> moving{{0, {start, end}, false}, {1, {}, false}};
  return fixture.verify({{0, {edit(start, end, instance)}}, {1, {edit(0, 0, header + block + "endmodule\n")}}}, moving);
}

const std::string Source = "module m;\n  // keep\n  wire w;\nendmodule\n";

TEST(VerifyMove, RefusesEditsThatOverlapOrCutACharacter) {
  MoveFixture fixture{{"m.sv", Source + "// \xc3\xa9\n"}};
  const std::string overlap =
      "extracting `x` out of `m` would make edits to m.sv that overlap or fall outside it, so tarvex cannot say what "
      "the file would become; no edits were made.";
  EXPECT_EQ(fixture.verify({{0, {edit(20, 21, "a"), edit(10, 11, "b")}}}), overlap);
  const auto e_acute = fixture.at(0, "\xc3\xa9");
  EXPECT_EQ(fixture.verify({{0, {edit(e_acute + 1, e_acute + 2, "")}}}), overlap);
  EXPECT_EQ(fixture.verify({}), "ok");
}

TEST(VerifyMove, AccountsForTheCommentsAMoveCarries) {
  const std::string item = "  // keep\n  wire w;\n";
  const std::string receiving_text = "module x;\nendmodule\n";
  MoveFixture fixture{{"m.sv", Source}, {"x.sv", receiving_text}};
  const auto start = fixture.at(0, "  // keep"), end = start + static_cast<std::uint32_t>(item.size());
  const auto into = fixture.at(1, "endmodule");
  const std::vector<Moving> moving{{0, {start, end}, false}, {1, {}, false}};
  EXPECT_EQ(fixture.verify({{0, {edit(start, end, "")}}, {1, {edit(into, into, item)}}}, moving), "ok");
  EXPECT_EQ(fixture.verify({{0, {edit(start, end, "")}}, {1, {edit(into, into, item + item)}}}, moving),
            "extracting `x` out of `m` would write the comment `// keep` twice in x.sv without deleting it; comments "
            "are never duplicated, so nothing was edited.");
  EXPECT_EQ(fixture.verify({{0, {edit(start, end, "")}}, {1, {edit(into, into, "  wire w;\n")}}}, moving),
            "extracting `x` out of `m` would carry the comment `// keep` out of `m.sv` once and write it back "
            "nowhere; comments are never dropped, so nothing was edited.");
}

TEST(VerifyMove, CountsWhatArrivesAcrossFilesAndLetsOnlyThePlaceholderBeWrittenAnew) {
  const std::string item = "  // keep\n  wire w;\n";
  const std::string receiving_text = "module x;\nendmodule\n";
  MoveFixture fixture{{"m.sv", Source}, {"x.sv", receiving_text}, {"y.sv", "module y;\nendmodule\n"}};
  const auto start = fixture.at(0, "  // keep"), end = start + static_cast<std::uint32_t>(item.size());
  const auto into_x = fixture.at(1, "endmodule"), into_y = fixture.at(2, "endmodule");
  // Copied once out of m.sv, written once into each of two files: each file's own count passes.
  const std::vector<Moving> copying{{1, {}, false}, {2, {}, false}, {0, {start, end}, true}};
  EXPECT_EQ(fixture.verify({{1, {edit(into_x, into_x, item)}}, {2, {edit(into_y, into_y, item)}}}, copying),
            "extracting `x` out of `m` would carry the comment `// keep` out of `m.sv` once and write it back twice "
            "into `x.sv` and `y.sv`; comments are never duplicated, so nothing was edited.");

  const std::vector<Moving> moving{{0, {start, end}, false}, {1, {}, false}};
  const auto carried = [&](std::string written) {
    const auto tail = fixture.at(0, "endmodule");
    return fixture.verify(
        {{0, {edit(start, end, ""), edit(tail, tail, std::move(written))}}, {1, {edit(into_x, into_x, item)}}}, moving);
  };
  EXPECT_EQ(carried("/* TODO: connect */ /* TODO: connect */\n"), "ok");
  EXPECT_EQ(carried("/* other */\n"),
            "extracting `x` out of `m` would write the comment `/* other */` once in m.sv at an edit that deletes it "
            "never; comments are never duplicated, so nothing was edited.");
}

TEST(VerifyMove, KeepsCopiedFilesAndParsesAndMeaning) {
  MoveFixture fixture{{"m.sv", Source}};
  EXPECT_EQ(fixture.verify({{0, {edit(0, 0, " ")}}}, {{0, {0, 10}, true}}),
            "extracting `x` out of `m` would edit m.sv, which it only copies out of; no edits were made.");
  const auto semicolon = fixture.at(0, ";\nendmodule");
  EXPECT_EQ(fixture.verify({{0, {edit(semicolon, semicolon + 1, "")}}}),
            "extracting `x` out of `m` would leave m.sv unparseable; no edits were made.");
  MoveFixture used{{"m.sv", "module m;\n  wire w;\n  assign y = w;\nendmodule\n"}};
  const auto wire = used.at(0, "w;");
  EXPECT_EQ(used.verify({{0, {edit(wire, wire + 1, "v")}}}),
            "extracting `x` out of `m` would change what `w` means in m.sv; no edits were made.");
}

// An element of a header takes what it does not write from the one before it, so cutting an element out can
// change the next one's direction or type without touching its name.
TEST(VerifyMove, RefusesToChangeWhatAHeaderElementInherits) {
  struct Case {
    std::string text, cut, sentence;
  };
  const std::string changed =
      "extracting `x` out of `m` would change what the declaration of `{}` means in m.sv; no "
      "edits were made.";
  const auto refused = [&](std::string_view name) {
    std::string sentence = changed;
    return sentence.replace(sentence.find("{}"), 2, name);
  };
  const Case cases[] = {
      {"module m(input a, output [7:0] b, c); endmodule\n", ", output [7:0] b", refused("c")},
      {"module m(input a, output [7:0] b, c); endmodule\n", "b, ", "ok"},
      {"module m(input a, output logic b, c); endmodule\n", "output logic b, ", refused("c")},
      {"module m #(parameter int A = 1, B = 2) (); endmodule\n", "parameter int A = 1, ", refused("B")},
      {"module m #(parameter int A = 1, logic [3:0] B = 2) (); endmodule\n", "parameter int A = 1, ", "ok"},
      {"module m(input a, input b, c); endmodule\n", "input b, ", "ok"},
  };
  for (const Case& c : cases) {
    MoveFixture fixture{{"m.sv", c.text}};
    const auto start = fixture.at(0, c.cut);
    EXPECT_EQ(fixture.verify({{0, {edit(start, start + static_cast<std::uint32_t>(c.cut.size()), "")}}}), c.sentence)
        << c.text << " without " << c.cut;
  }
}

// Text that moves keeps what it reads: a header must not read a parameter the body declares later, and a moved
// declaration must not leave its type's import behind. An unresolved name may move, but none may appear.
TEST(VerifyMove, RefusesNamesThatTheEditsLeaveUnsettled) {
  {
    MoveFixture fixture{{"m.sv", "module m(a); parameter W = 8; input [W-1:0] a; endmodule\n"}};
    const auto header = fixture.at(0, "(a)"), body = fixture.at(0, " input [W-1:0] a;");
    EXPECT_EQ(fixture.verify({{0, {edit(header, header + 3, "(input [W-1:0] a)"), edit(body, body + 17, "")}}}),
              "extracting `x` out of `m` would change what `W` means in m.sv; no edits were made.");
  }
  const std::string package = "package p; typedef logic [7:0] word_t; endpackage\n";
  for (const std::string declaration : {"word_t w;", "ghost_t w;"}) {
    MoveFixture fixture{{"m.sv", "module m; import p::*; " + declaration + " endmodule\n"},
                        {"p.sv", package},
                        {"x.sv", "module x; endmodule\n"}};
    const auto start = fixture.at(0, declaration), end = start + static_cast<std::uint32_t>(declaration.size());
    const auto into = fixture.at(2, "endmodule");
    const std::vector<Moving> moving{{0, {start, end}, false}, {2, {}, false}};
    EXPECT_EQ(fixture.verify({{0, {edit(start, end, "")}}, {2, {edit(into, into, declaration + " ")}}}, moving),
              declaration == "word_t w;"
                  ? "extracting `x` out of `m` would change what `word_t` means in x.sv; no edits were made."
                  : "ok");
  }
}

// A list element and its comma may stand in different conditional arms; what the edits leave must parse as a
// list under every arm, not only with all of them read at once.
TEST(VerifyMove, RefusesAListThatParsesOnlyWithBothArms) {
  const std::string header = "module m(input a,\n`ifdef X\n  input b,\n`endif\n  input c);\nendmodule\n";
  MoveFixture fixture{{"m.sv", header}};
  const auto comma = fixture.at(0, ",\n`endif"), last = fixture.at(0, "  input c");
  EXPECT_EQ(fixture.verify({{0, {edit(comma, comma + 1, ""), edit(last, last + 9, "")}}}),
            "extracting `x` out of `m` would leave m.sv unparseable where `X` is not defined; no edits were made.");
  const auto first = fixture.at(0, "input a,\n");
  EXPECT_EQ(fixture.verify({{0, {edit(first, first + 9, "")}}}), "ok");
}

// Macro arguments and verbatim text give the model no reference, so a move that carries or copies them must
// still land every name they spell on a declaration of its own.
TEST(VerifyMove, RefusesNamesInMacroArgumentsThatLandOnNothing) {
  const std::string block = "always @(posedge clk) `FF(q, d)\n";
  struct Case {
    std::string header, instance, sentence;
  };
  const Case cases[] = {
      {"module x(input clk, input d, output reg q);\n", "x u(.clk(clk), .d(d), .q(q));\n", "ok"},
      {"module x(input clk);\n", "x u(.clk(clk));\n",
       "extracting `x` out of `m` would carry `q` into x.sv in a macro's arguments or verbatim text, where it names "
       "nothing; no edits were made."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extraction_verdict("module m(input clk, input d, output reg q);\n" + block + "endmodule\n", block,
                                 c.instance, c.header),
              c.sentence)
        << c.header;
  }
  MoveFixture inlined{{"child.sv", "module child(input a, output y);\n  `BUF(y, a)\nendmodule\n"},
                      {"top.sv", "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n"}};
  const auto instance = inlined.at(1, "child u"), instance_end = inlined.at(1, "\nendmodule");
  const std::vector<Moving> moving{{1, {}, false},
                                   {0, {0, static_cast<std::uint32_t>(inlined.scope.text(0).size())}, true}};
  EXPECT_EQ(inlined.verify({{1, {edit(instance, instance_end, "`BUF(y, a)")}}}, moving),
            "extracting `x` out of `m` would copy `y` into top.sv in a macro's arguments or verbatim text, which "
            "tarvex cannot rewrite; no edits were made.");
}

// Verbatim text is found wherever it stands in a body, also inside generate blocks; `a` is the first name it
// spells that the copied module declares.
TEST(VerifyMove, RefusesToCopyNamesInVerbatimTextOfAGenerateBlock) {
  for (const std::string body :
       {"specify (a => y) = 1; endspecify", "if (1) begin : g specify (a => y) = 1; endspecify end",
        "for (genvar i = 0; i < 1; i++) begin : g specify (a => y) = 1; endspecify end"}) {
    MoveFixture inlined{{"child.sv", "module child(input a, output y);\n  " + body + "\nendmodule\n"},
                        {"top.sv", "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n"}};
    const auto instance = inlined.at(1, "child u"), instance_end = inlined.at(1, "\nendmodule");
    const std::vector<Moving> moving{{1, {}, false},
                                     {0, {0, static_cast<std::uint32_t>(inlined.scope.text(0).size())}, true}};
    EXPECT_EQ(inlined.verify({{1, {edit(instance, instance_end, body)}}}, moving),
              "extracting `x` out of `m` would copy `a` into top.sv in a macro's arguments or verbatim text, which "
              "tarvex cannot rewrite; no edits were made.")
        << body;
  }
}

// An inlined body reads the parameters its instance overrides, so the text that replaces the instance must keep
// each override's value, not the body's default.
TEST(VerifyMove, RefusesToDropAParameterOverrideOfAnInlinedInstance) {
  MoveFixture fixture{{"child.sv", "module child #(parameter W = 8) (input [W-1:0] a);\nendmodule\n"},
                      {"top.sv", "module top;\n  wire [15:0] x;\n  child #(.W(16)) u(.a(x));\nendmodule\n"}};
  const auto start = fixture.at(1, "child #"), end = fixture.at(1, "\nendmodule");
  const std::vector<Moving> moving{{1, {}, false},
                                   {0, {0, static_cast<std::uint32_t>(fixture.scope.text(0).size())}, true}};
  EXPECT_EQ(fixture.verify({{1, {edit(start, end, "localparam u_W = 16;")}}}, moving), "ok");
  EXPECT_EQ(fixture.verify({{1, {edit(start, end, "localparam u_W = 8;")}}}, moving),
            "extracting `x` out of `m` would drop the value `16` that `u` gives the parameter `W` in top.sv; no edits "
            "were made.");
}

// What an inlining hands over: the child's body alone is copied, as the refactoring copies it, and the text written
// where `child ... u(...)` stood in top.sv.
std::string inlining_verdict(const std::string& child, const std::string& top, const std::string& written) {
  MoveFixture fixture{{"child.sv", child}, {"top.sv", top}};
  const auto body = fixture.at(0, ");\n") + 3, body_end = fixture.at(0, "endmodule");
  const auto start = fixture.at(1, "child "), end = fixture.at(1, "\nendmodule");
  const std::vector<Moving> moving{{1, {}, false}, {0, {body, body_end}, true}};
  return fixture.verify({{1, {edit(start, end, written)}}}, moving);
}

// The parameters become `localparam`s of the types the header gives them, written or taken from the element before.
TEST(VerifyMove, RefusesAnInlinedParameterThatChangesItsType) {
  const std::string child =
      "module child #(int W = 8, parameter int A = 1, D = 4, logic [3:0] B = 2) (input a, output y);\n"
      "  assign y = a;\nendmodule\n";
  const std::string top = "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n";
  const auto written = [](std::string_view w, std::string_view d, std::string_view b) {
    return fmt::format(
        "localparam {}u_W = 8;\n  localparam int u_A = 1;\n  localparam {}u_D = 4;\n  localparam {}u_B = 2;\n"
        "  assign z = x;",
        w, d, b);
  };
  const auto retyped = [](std::string_view name) {
    return fmt::format(
        "extracting `x` out of `m` would declare `{}` in top.sv with another type than it has in child.sv; no edits "
        "were made.",
        name);
  };
  const std::pair<std::string, std::string> cases[] = {
      {written("int ", "int ", "logic [3:0] "), "ok"},
      {written("", "int ", "logic [3:0] "), retyped("u_W")},
      {written("int ", "", "logic [3:0] "), retyped("u_D")},
      {written("int ", "int ", "int "), retyped("u_B")},
  };
  for (const auto& [text, sentence] : cases) EXPECT_EQ(inlining_verdict(child, top, text), sentence) << text;
  // An override is kept too when only the body is copied.
  EXPECT_EQ(inlining_verdict("module child #(parameter W = 8) (input a);\n  wire t = a;\nendmodule\n",
                             "module top;\n  wire x;\n  child #(.W(16)) u(.a(x));\nendmodule\n",
                             "localparam u_W = 8;\n  wire u_t = x;"),
            "extracting `x` out of `m` would drop the value `16` that `u` gives the parameter `W` in top.sv; no edits "
            "were made.");
}

// With `.a(x)`, the body's uses of `a` become `x`, which must still name top's `x`: a declaration of the body's own
// that is spelled so, in a block or not, would take them over.
TEST(VerifyMove, RefusesAnInlinedBodyThatCapturesAConnectedName) {
  const std::string child =
      "module child(input a, output logic y);\n  always_comb begin\n    logic t;\n    t = ~a;\n    y = t;\n  end\n"
      "endmodule\n";
  const std::string captured =
      "extracting `x` out of `m` would make `x` in top.sv name something other than what the instance `u` connects "
      "to `child`; no edits were made.";
  const auto body = [](std::string_view local, std::string_view input) {
    return fmt::format("always_comb begin\n    logic {0};\n    {0} = ~{1};\n    z = {0};\n  end", local, input);
  };
  const std::string named = "module top;\n  wire x;\n  logic z;\n  child u(.a(x), .y(z));\nendmodule\n";
  const std::string undeclared = "module top;\n  logic z;\n  child u(.a(x), .y(z));\nendmodule\n";
  const std::string wire_a = "module top;\n  wire a;\n  logic z;\n  child u(.a, .y(z));\nendmodule\n";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {named, body("t", "x"), "ok"},
      {named, body("x", "x"), captured},
      {undeclared, body("t", "x"), "ok"},
      {undeclared, "logic x;\n  " + body("t", "x"), captured},
      {wire_a, body("t", "a"), "ok"},
      {wire_a, body("a", "a"),
       "extracting `x` out of `m` would make `a` in top.sv name something other than what the instance `u` connects "
       "to `child`; no edits were made."},
  };
  for (const auto& [top, written, sentence] : cases) {
    EXPECT_EQ(inlining_verdict(child, top, written), sentence) << top << written;
  }
}

// A signal that becomes a port of an extracted module keeps its type: `b` of `input logic [7:0] a, b` is eight
// bits wide though it writes no type of its own.
TEST(VerifyMove, RefusesAPortThatLosesItsTypeAsItCrosses) {
  const std::string block = "always_ff @(posedge clk) y <= a + b;\n";
  const std::string header = "(input clk, input logic [7:0] a, b, output logic [7:0] y);\n";
  const std::string lost =
      "extracting `x` out of `m` would declare `b` in x.sv with another type than it has in m.sv; no edits were "
      "made.";
  const std::pair<std::string, std::string> cases[] = {
      {header, "ok"},
      {"(input clk, input logic [7:0] a, input b, output logic [7:0] y);\n", lost},
      {"(input clk, input logic [7:0] a, input logic b, output logic [7:0] y);\n", lost},
  };
  for (const auto& [written, sentence] : cases) {
    EXPECT_EQ(extraction_verdict("module m" + header + block + "endmodule\n", block,
                                 "x u(.clk(clk), .a(a), .b(b), .y(y));\n", "module x" + written),
              sentence)
        << written;
  }
}

// The same where the body declares them: each declarator of `input logic [7:0] a, b;` or `wire [7:0] a, b;` has
// the declaration's type.
TEST(VerifyMove, RefusesASignalDeclaredInTheBodyThatLosesItsTypeAsItCrosses) {
  const std::string block = "always_ff @(posedge clk) y <= a + b;\n";
  const std::string givers[] = {
      "module m(clk, a, b, y);\n  input clk;\n  input logic [7:0] a, b;\n  output logic [7:0] y;\n",
      "module m(clk, a, b, y);\n  input clk;\n  input a, b;\n  wire [7:0] a;\n  wire [7:0] b;\n  output [7:0] y;\n"
      "  reg [7:0] y;\n",
      "module m(input clk, output logic [7:0] y);\n  wire [7:0] a, b;\n",
  };
  const std::string lost =
      "extracting `x` out of `m` would declare `b` in x.sv with another type than it has in m.sv; no edits were "
      "made.";
  const std::pair<std::string, std::string> headers[] = {
      {"(input clk, input logic [7:0] a, b, output logic [7:0] y);\n", "ok"},
      {"(input clk, input logic [7:0] a, input b, output logic [7:0] y);\n", lost},
  };
  for (const std::string& giver : givers) {
    for (const auto& [written, sentence] : headers) {
      EXPECT_EQ(extraction_verdict(giver + block + "endmodule\n", block, "x u(.clk(clk), .a(a), .b(b), .y(y));\n",
                                   "module x" + written),
                sentence)
          << giver << written;
    }
  }
}

// What the moved text writes stays writable: a signal written through a part, `s[0] <= 1`, does not become an input
// of the new module, and an inlined procedure does not come to write a net of the parent.
TEST(VerifyMove, RefusesMovedWritesThatLandOnAnInputOrANet) {
  const std::string block = "always_ff @(posedge clk) s[0] <= 1'b1;\n";
  const std::string extracted = "extracting `x` out of `m` would write the input `s` in x.sv; no edits were made.";
  const std::pair<std::string, std::string> cases[] = {
      {"(input clk, output logic [1:0] s);\n", "ok"},
      {"(input clk, input logic [1:0] s);\n", extracted},
      {"(input clk, logic [1:0] s);\n", extracted},
      {"(clk, s);\n  input clk;\n  input [1:0] s;\n", extracted},
      {"(input clk, output [1:0] s);\n  wire [1:0] s;\n", "ok"},
  };
  for (const auto& [written, sentence] : cases) {
    EXPECT_EQ(extraction_verdict("module m(input clk);\n  logic [1:0] s;\n" + block + "endmodule\n", block,
                                 "x u(.clk(clk), .s(s));\n", "module x" + written),
              sentence)
        << written;
  }
  MoveFixture inlined{{"child.sv", "module child(input a, output reg y);\n  always @(a) y = a;\nendmodule\n"},
                      {"top.sv", "module top;\n  wire x, z;\n  child u(.a(x), .y(z));\nendmodule\n"}};
  const auto start = inlined.at(1, "child u"), end = inlined.at(1, "\nendmodule");
  const std::vector<Moving> moving{{1, {}, false},
                                   {0, {0, static_cast<std::uint32_t>(inlined.scope.text(0).size())}, true}};
  EXPECT_EQ(inlined.verify({{1, {edit(start, end, "always @(x) z = x;")}}}, moving),
            "extracting `x` out of `m` would write the net `z` from a procedure in top.sv; no edits were made.");
}

TEST(VerifyMove, RefusesToUnbindAWildcardConnection) {
  MoveFixture fixture{{"sub.sv", "module sub(input a, input b);\nendmodule\n"},
                      {"top.sv", "module top;\n  wire a, b;\n  sub u(.*);\nendmodule\n"}};
  const auto port = fixture.at(0, "input a, ");
  const std::string_view watched[] = {"a"};
  const std::vector<PositionEdits> edits{{0, {edit(port, port + 9, "")}}};
  const auto result = verify_move(fixture.scope, edits, watched, "removing the port `a` of `sub`", {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "removing the port `a` of `sub` would change what an implicit connection of `u` binds in top.sv; no edits "
            "were made.");
}

}  // namespace
}  // namespace vlog_refactor::check
