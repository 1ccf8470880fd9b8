// Layouts that depend on how the source was written, and inputs that could come to harm.
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "tests/vlog_formatter/helpers.hpp"

namespace vlog_formatter {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
  Config config = {};
};

// Also formatted where the text stands, as the command line does with a file it read, instead of from a copy, and
// from a text given to the call, which tells whether the output differs from it.
void expect_all(std::initializer_list<Case> cases) {
  for (const Case& next : cases) {
    EXPECT_EQ(shown(format_text(next.input, next.config)), next.expected) << next.input;
    EXPECT_EQ(shown(format_text_in_place(std::string(next.input), next.config)), next.expected) << next.input;
    const auto taken = format_text_taken(std::string(next.input), next.config);
    EXPECT_EQ(taken ? taken->text : taken.error().to_string(), next.expected) << next.input;
    if (taken) {
      EXPECT_EQ(taken->changed, next.input != next.expected) << next.input;
    }
  }
}

TEST(Format, EndsOfTheText) {
  expect_all({
      {"", "\n"},
      {"wire a;\n", "wire a;\n"},
      {" \n\n\t", "\n"},
      {"\n\nwire a;  \n\n\n", "wire a;\n"},
      {"wire a;\n\n\n// end", "wire a;\n\n// end\n"},
      {"\xEF\xBB\xBF  /* a\r\n     b */ wire  a;", "\xEF\xBB\xBF/* a\r\n   b */\r\nwire a;\r\n"},
  });
  EXPECT_EQ(shown(format_text("module m;\nwire = ;", {})), "parse error: 2:6: expected identifier (found \"=\")");
}

TEST(Format, Fragments) {
  expect_all({
      {"x=1; if(a) y=2;", "x = 1;\nif (a) y = 2;\n"},
      {"A=1, B, // b\n`ifdef X\nC\n`endif", "A = 1,\nB, // b\n`ifdef X\nC\n`endif\n"},
      {"c:coverpoint a{bins b={1};}", "c: coverpoint a {\n  bins b = {1};\n}\n"},
  });
}

TEST(Format, TokensNeverFuse) {
  expect_all({
      {"assign y = ~ &a | & &b ^ ^ ~c;", "assign y = ~ &a | & &b ^ ^ ~c;\n"},
      {"assign y = x[a + +b][c ++ : 0];", "assign y = x[a+ +b][c++ :0];\n"},
      {"m u (.`P  (x));", "m u (.`P (x));\n"},
      {"function `F (int a); endfunction", "function `F (int a);\nendfunction\n"},
      {"q = #1\n'b0;", "q = #1\n    'b0;\n"},
      {"wire \\a+b , \\c ;", "wire \\a+b , \\c ;\n"},
      {"assign y = 8 'h FF;", "assign y = 8'hFF;\n"},
  });
}

// In a text this large each step of the verification takes over the memory of the one before it: the input's tokens
// are lexed again into the tree's block, on a second thread where there is one, and their room holds the output's
// tree. A token lost or mixed up on the way would show in the output or refuse it.
TEST(Format, ALargeTextFormatsAsItsPartsDo) {
  std::string text;
  std::string expected;
  for (int copy = 0; copy < 6000; ++copy) {
    const std::string part = fmt::format(
        "module m{0}  (input a{0},output  b);\n  assign b=a{0}^ {0}; // keep {0}\n/* c */ endmodule\n", copy);
    text += (copy ? "\n" : "") + part;
    expected += (copy ? "\n" : "") + shown(format_text(part, {}));
  }
  EXPECT_EQ(shown(format_text(text, {})), expected);
  EXPECT_EQ(shown(format_text_in_place(text, {})), expected);
  const auto taken = format_text_taken(text, {});
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text, expected);
  EXPECT_TRUE(taken->changed);
}

TEST(Format, CommentsAndDirectivesSwallowNothing) {
  expect_all({
      {"assign y = a + /* x */ // y\nb;", "assign y = a + /* x */ // y\n  b;\n"},
      {"assign y = (a // x\n// y\n);", "assign y = (\n  a // x\n  // y\n);\n"},
      {"modport m (input a) // x\n;", "modport m (input a) // x\n;\n"},
      {"`define URL \"http://x\"", "`define URL \"http://x\"\n"},
      {"module m;\n`define A \\\n\nendmodule", "module m;\n  `define A \\\n\nendmodule\n"},
      {"m u (.a(\n`ifdef A\nx\n`endif\n));", "m u (\n  .a(\n    `ifdef A\nx\n`endif\n  )\n);\n"},
      {"m u (\n`PORTS // x\n, .a);", "m u (\n  `PORTS // x\n  ,\n  .a\n);\n"},
      // The `;` that ends a time unit may stand in another branch than the rest of it.
      {"module m;\n`ifndef A\ntimeunit 1ns / 1ps\n`else\n;\nlogic a;\n`endif\nendmodule",
       "module m;\n  `ifndef A\n  timeunit 1ns / 1ps\n  `else\n  ;\n  logic a;\n  `endif\nendmodule\n"},
      {"timeprecision 1ps\n`define X\n;", "timeprecision 1ps\n`define X\n;\n"},
      // Comments that trail an opener are read as one; on their own line they would read back as two.
      {"task t ( /* a */  /* b */ input s);\nendtask", "task t(\n  /* a */\n  /* b */\n  input s\n);\nendtask\n"},
      {"m u ( /* a */ /* b */ // c\n.a);", "m u (\n  /* a */\n  /* b */\n  // c\n  .a\n);\n"},
      // Read on, the string would take in the lines up to the next quote.
      {"`include a.svh\"\n  `include \"b.svh\"", "lex error: 1:15: unterminated string literal"},
      {"wire a;\n`define M \\\n  x(\"a) \\\n  y\n  `define N \"b\"", "lex error: 3:5: unterminated string literal"},
      {"`M(\\\"b)\n  wire   x;\n`N(\")", "lex error: 3:4: unterminated string literal"},
  });
}

TEST(Format, TextOverSeveralLines) {
  expect_all({
      {"module m;\n      /* a  \n\n         b\n c */\nendmodule", "module m;\n  /* a\n\n     b\n  c */\nendmodule\n"},
      {"wire   a;   /* é\n               b */", "wire a; /* é\n           b */\n"},
      {"module m;\n`M(a,\n   b)\nendmodule", "module m;\n  `M(a,\n     b)\nendmodule\n"},
      {"module m;\n`M(\"a\\\n   b\")\nendmodule", "module m;\n  `M(\"a\\\n   b\")\nendmodule\n"},
      {"module m;\nstring s = \"a  \n b\";\nendmodule", "module m;\n  string s =\n    \"a  \n b\";\nendmodule\n"},
  });
}

TEST(Format, WhatMustFitOnALine) {
  const Config narrow{.line_length = 17};
  expect_all({
      {"assign y = a + b;", "assign y = a + b;\n", narrow},
      {"assign y = a + bc;", "assign y =\n  a + bc;\n", narrow},
      {"assign y = a + b; // never wraps", "assign y = a + b; // never wraps\n", narrow},
      {"assign y = \"ééé\";", "assign y = \"ééé\";\n", narrow},
      {"assign y = \"éaéaé\";", "assign y =\n  \"éaéaé\";\n", narrow},
      {"assign y = \"éaéaéaé\"; // é", "assign y = \"éaéaéaé\"; // é\n", {.line_length = 21}},
      {"assign y = \"éaéaéaéa\";", "assign y =\n  \"éaéaéaéa\";\n", {.line_length = 21}},
      {"x = f() with { aaa < bbb + ccc; };", "x =\n  f() with {aaa < bbb + ccc;};\n", narrow},
      {"x = f() with { a;\n};", "x = f() with {\n  a;\n};\n"},
  });
}

// Broken inside, a default value would leave the line of its `=` too long: `'{p::N{` still follows the `=`. So a
// value that does not fit there moves to a line of its own first, in every preset and however the list is indented.
TEST(Format, ADefaultValueMovesBelowItsNameBeforeItBreaks) {
  constexpr std::size_t LineLength = 32;
  for (const std::string_view input : {
           "module m #(parameter p::t_t V [p::N] = '{p::N{0}}) ();\nendmodule",
           "module m #(parameter int A = 1, Vector [p::N] /* v */ = '{p::N{0}}) ();\nendmodule",
           "module m (input p::t_t v [p::N] = '{p::N{0}});\nendmodule",
           "class c #(parameter p::t_t V [p::N] = '{p::N{0}});\nendclass",
           "task t(input p::t_t v [p::N] = '{p::N{0}});\nendtask",
       }) {
    for (const Style& style : Presets) {
      const Formatted result = format_text(input, {.style = style, .line_length = LineLength, .indent = style.indent});
      ASSERT_TRUE(result) << style.name << ": " << shown(result);
      for (const std::string_view line : base::split(*result, '\n')) {
        EXPECT_LE(line.size(), LineLength) << style.name << ":\n" << *result;
      }
    }
  }
}

TEST(Format, AlignsWhatWasAlignedByHand) {
  expect_all({
      {"parameter A = 1;\nparameter BB = 2;", "parameter A = 1;\nparameter BB = 2;\n"},
      {"parameter A   = 1;\nparameter BB  = 2;", "parameter A  = 1;\nparameter BB = 2;\n"},
      {"parameter A    = 1;\nparameter BB = 2;", "parameter A = 1;\nparameter BB = 2;\n"},
      {"parameter A     = 1;\nparameter BB = 2;", "parameter A  = 1;\nparameter BB = 2;\n"},
      {"parameter A     = 1;\nparameter BB\n= 2;", "parameter A = 1;\nparameter BB = 2;\n"},
      {"parameter A /* c */     = 1;\nparameter BB = 2;", "parameter A /* c */ = 1;\nparameter BB = 2;\n"},
      {"m u (.a (x), .bb (y));", "m u (.a(x), .bb(y));\n"},
      {"m u (\n.a (x),\n.bb(y));", "m u (\n  .a  (x),\n  .bb (y)\n);\n"},
      {"m u (\n.a (x),\n.b (y));", "m u (.a(x), .b(y));\n"},
      {"case (s)\nA:     y = 1;\nBB:    y = 2; // b\n\nCCC: y = 3;\nDDDD: y = 4;\nendcase",
       "case (s)\n  A:  y = 1;\n  BB: y = 2; // b\n\n  CCC: y = 3;\n  DDDD: y = 4;\nendcase\n"},
      {"case (s)\nA:   y = 1;\nBB:  if (c) y = 2;\nCCC: y = 3;\nendcase",
       "case (s)\n  A: y = 1;\n  BB: if (c) y = 2;\n  CCC: y = 3;\nendcase\n"},
      {"case (s)\nA: y = 1;\nBB: y = 2;\nendcase",
       "case (s)\n  A: y = 1;\n  BB: y = 2;\nendcase\n",
       {.explicit_choices = {.alignment = Alignment::Always}}},
      {"a       = 1;\nbb <= 2; // b\nc[0] = f(x);\n// c\nd   = 4;\ne = 5;\n#1 ff   = 6;\ng = 7;",
       "a    = 1;\nbb   <= 2; // b\nc[0] = f(x);\n// c\nd = 4;\ne = 5;\n#1 ff = 6;\ng = 7;\n"},
  });
}

TEST(Format, GroupsOfAlignedRows) {
  const Config always{.explicit_choices = {.alignment = Alignment::Always}, .line_length = 23};
  expect_all({
      {"parameter int A = 1; parameter BB = 2;\n\nparameter C = 3; parameter D, E; parameter FF = 4;",
       "parameter int A  = 1;\nparameter     BB = 2;\n\nparameter C = 3;\nparameter D, E;\nparameter FF = 4;\n",
       always},
      {"parameter A = 1234567; parameter BBB = 2;", "parameter A = 1234567;\nparameter BBB = 2;\n", always},
      {"parameter A = 123456; parameter BBB = 2;", "parameter A   = 123456;\nparameter BBB = 2;\n", always},
      {"m u (.a(x), .bb(y),\n// c\n.ccc(z),\n`ifdef D\n.d(w)\n`endif\n);",
       "m u (\n  .a  (x),\n  .bb (y),\n  // c\n  .ccc(z),\n  `ifdef D\n  .d(w)\n  `endif\n);\n", always},
  });
}

// A body is printed member by member while it is laid out, except in a file that keeps text as written, where it is
// laid out whole. At every line length, a member that only just fits, one that follows another on its line, a run of
// lined-up parameters and nested bodies come out alike both ways.
TEST(Format, BodiesPrintedWhileLaidOutPrintAsLaidOutWhole) {
  const std::string body =
      "module m #(parameter A = 1) (input a);\n"
      "  wire a;;\n"
      "  assign y = a + bcdefgh;\n"
      "  parameter P  = 1;\n"
      "  parameter QQ = 2;\n"
      "  // a note\n"
      "\n"
      "  sub #(.W(1)) u (.a(x), .bb(yyyyyyyy));\n"
      "  generate if (c) begin wire g; wire h; end endgenerate\n"
      "  always_comb begin x = 1; y = 2; end\n"
      "endmodule\n"
      "module n; wire b; endmodule\n";
  const std::string kept = "// tarvex: off\nwire   kept ;\n// tarvex: on\n";
  for (std::size_t line_length = 8; line_length <= 48; ++line_length) {
    const Config config{.line_length = line_length};
    EXPECT_EQ(shown(format_text(body + kept, config)), shown(format_text(body, config)) + kept) << line_length;
  }
}

TEST(Format, UvmUtilsBlocks) {
  const std::string_view input = "`uvm_object_utils_begin(t)\n`uvm_field_int(a)\n`uvm_object_utils_end\nint a;\n";
  expect_all({
      {input, input},
      {input,
       "`uvm_object_utils_begin(t)\n  `uvm_field_int(a)\n`uvm_object_utils_end\nint a;\n",
       {.uvm_utils_indent = true}},
      {"`uvm_component_utils_end\n`uvm_component_utils_begin(t)\nint a;",
       "`uvm_component_utils_end\n`uvm_component_utils_begin(t)\n  int a;\n",
       {.uvm_utils_indent = true}},
  });
}

}  // namespace
}  // namespace vlog_formatter
