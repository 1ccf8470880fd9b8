// Fences, line ranges and selections: what is not laid out must come back byte for byte.
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tests/vlog_formatter/helpers.hpp"
#include "vlog_formatter/selection.hpp"

namespace vlog_formatter {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// A case is written like a patch. A line starts with ' ' when it stays, '-' when it goes and '+' when it comes;
// '>' is a selected line that goes, '=' a selected one that stays.
struct Patch {
  std::string input, expected;
  std::vector<LineRange> lines;

  explicit Patch(std::string_view patch) {
    std::uint32_t number = 0;
    for (const std::string_view line : base::split(patch.substr(1), '\n')) {
      const char mark = line.empty() ? ' ' : line.front();
      const std::string text = std::string(line.substr(!line.empty())) + '\n';
      if (mark != '+') ++number, input += text;
      if (mark != '-' && mark != '>') expected += text;
      if (mark == '>' || mark == '=') lines.push_back({number, number});
    }
  }
};

using Format = Formatted (*)(std::string_view, const Config&, std::span<const LineRange>);

Formatted format_whole(std::string_view text, const Config& config, std::span<const LineRange>) {
  return format_text(text, config);
}

void expect_partial(Format format, std::initializer_list<std::string_view> patches, const Config& config = {}) {
  const auto as_on_windows = [](std::string_view text) { return std::string(base::ByteOrderMark) + with_crlf(text); };
  for (const std::string_view text : patches) {
    const Patch patch(text);
    EXPECT_EQ(shown(format(patch.input, config, patch.lines)), patch.expected);
    EXPECT_EQ(shown(format(as_on_windows(patch.input), config, patch.lines)), as_on_windows(patch.expected));
  }
}

TEST(Fence, KeepsWhatStandsBetweenItsMarkers) {
  expect_partial(format_whole, {R"(
 module m;
-wire   a;
+  wire a;


       // tarvex: off
 wire   b;  // kept

 // tarvex: off
 wire   c;
 //  verilog_format: on


-wire   d;
+  wire d;
-/* tarvex: off */
-wire   e;
+  /* tarvex: off */
+  wire e;
 endmodule)",
                                R"(
 initial
   case (a)
 // verilog_format: off
 0 :   x=1;
 // tarvex: on
-1 :   x=1;
+    1: x = 1;
   endcase)"});
}

TEST(Fence, EndsWithItsScope) {
  expect_partial(format_whole, {R"(
 initial begin
 // tarvex: off
 x=1;
     // the last comment
-  end
-wire   a;
+end
+wire a;
 // tarvex: off
 wire   b;)"});
}

TEST(Fence, ToTheEndKeepsItsLastLineAndEndsWithOneLineBreak) {
  EXPECT_EQ(shown(format_text("wire   a;\r\n// tarvex: off\r\nwire   b;  \r\n\r\n  ", {})),
            "wire a;\r\n// tarvex: off\r\nwire   b;  \r\n");
  EXPECT_EQ(shown(format_text("// tarvex: off\nmodule   m;\nendmodule\t", {})),
            "// tarvex: off\nmodule   m;\nendmodule\t\n");
}

TEST(Fence, InsideAMemberKeepsAllOfIt) {
  expect_partial(format_whole, {R"(
 module m;
-// above
+  // above
 leaf u(.a(x),
 // tarvex: off
 .b  (y),
 // tarvex: on
 .c(z)); // beside
-wire   a;
+  wire a;
 wire   b; wire   c; // tarvex: off
 leaf v(.a(x) // tarvex: on
 );
-wire   d;
+  wire d;
 endmodule)",
                                R"(
 initial   begin // tarvex: off
 x=1;
 // tarvex: on
 y=1;
 end
-wire   a;
+wire a;)",
                                R"(
 A=1,
 // tarvex: off
 B  =  2)"});
}

std::vector<std::string_view> protected_texts(std::string_view text) {
  std::vector<std::string_view> texts;
  for (const fence::Region& region : fence::protected_regions(text)) {
    texts.push_back(text.substr(region.line_start, region.end - region.line_start));
  }
  return texts;
}

TEST(Fence, ProtectsFromMarkerToMarker) {
  EXPECT_THAT(protected_texts("leaf u (a,\n  // verilog_format: off\n  b,\n  // tarvex: on\n  c);\nwire = ;"),
              ElementsAre("  // verilog_format: off\n  b,\n  // tarvex: on"));
  EXPECT_THAT(protected_texts("module m;\n// verilog_format: off\nwire a;\nendmodule\n"),
              ElementsAre("// verilog_format: off\nwire a;"));
  EXPECT_THAT(protected_texts("\f\n// tarvex: off\na\n// tarvex: on\r\nb\n // tarvex: off\nc\n"),
              ElementsAre("// tarvex: off\na\n// tarvex: on", " // tarvex: off\nc\n"));
}

TEST(Range, LaysOutOnlyTheItemsThatItTouches) {
  expect_partial(format_range, {R"(

 module   m(input a);  // head

 wire   x;


>assign y=a
-  &x; wire   z;
+  assign y = a & x;
+  wire z;
     wire   w;
-always begin
>x=1;
-end
+  always begin
+    x = 1;
+  end
=
=   // closing

   endmodule
 )",
                                R"(

>module   m(input a); // head
+module m (input a);
+  // head
 wire   x;
>wire   y;
+  wire y;


>wire   z;
>
>
>wire   w;
+  wire z;
+
+  wire w;


>  endmodule  :  m
+endmodule : m

 )",
                                R"(
-package p; wire   a;
>wire   b;
+package p;
+  wire a;
+  wire b;
 endpackage)",
                                R"(
=// tarvex: off
=wire   a;
=// tarvex: on
>wire   b;
+wire b;
 parameter A     = 1;
>parameter BB     = 2;
+parameter BB = 2;)",
                                R"(
 x=1;
>y=1;
+y = 1;)",
                                R"(
-A=1,
>B=2
+A = 1,
+B = 2)"});
}

TEST(Range, AKeptMacroStillOpensAndClosesItsBlock) {
  expect_partial(format_range, {R"(
 `uvm_object_utils_begin(t)
>`uvm_field_int(a)
+  `uvm_field_int(a)
 `uvm_field_int(b)
 `uvm_object_utils_end
>  int a;
+int a;)"},
                 {.uvm_utils_indent = true});
}

TEST(Range, KeepsAMissingLastLineBreak) {
  const LineRange first{1, 1};
  const LineRange beyond{3, 9};
  for (const Format format : {format_range, format_selection}) {
    EXPECT_EQ(shown(format("wire   a;\r\nwire   b; ", {}, {&first, 1})), "wire a;\r\nwire   b; ");
    EXPECT_EQ(shown(format("wire   a;\r\nwire   b; ", {}, {&beyond, 1})), "wire   a;\r\nwire   b; ");
  }
}

TEST(Range, Numbers) {
  EXPECT_EQ(range::number(" +7 ", ""), 7U);
  EXPECT_EQ(range::number("4294967295", ""), 4294967295U);
  for (const std::string_view piece : {"", "-3", "1.5", "4294967296"}) EXPECT_FALSE(range::number(piece, "")) << piece;
  EXPECT_EQ(range::number(" x", "1- x").error(), "invalid line number ` x` in `1- x`");
}

// At the depth the formatter gives them, not at the indentation they stand at.
TEST(Selection, ReachesStatementsAndLaysThemOutAtTheirDepth) {
  expect_partial(format_selection, {R"(
 module   m;
 always   begin // head
>	if(a)begin x=1; end
+    if (a) begin
+      x = 1;
+    end
 	y=1;
 	case (s)
 	  0 :y=0;
>	  1 :y=1;
+      1: y = 1;
 	endcase
>`ifdef A
>    z=1;
+    `ifdef A
+    z = 1;
 `endif
 end
 endmodule)"});
}

// Rows of an aligned group beside the selection lend it their columns, so that typing on one line does not undo them,
// and stay as they are.
TEST(Selection, GrowsToWholeLinesAndTakesTheColumnsOfItsGroup) {
  expect_partial(format_selection, {R"(
 initial   begin
-  if (a) begin
-  x=1;
>  y=1; end
+  if (a) begin
+    x = 1;
+    y = 1;
+  end
 end)",
                                    R"(
 module   m;
   parameter A     = 1;
>  parameter BB=2;
+  parameter BB  = 2;
   parameter CCC = 3;

   parameter C=3;
 endmodule)",
                                    R"(
 initial   begin
>  if (a) begin
-  x=1;
>  y=1;
-  end
+  if (a) begin
+    x = 1;
+    y = 1;
+  end
 end)",
                                    R"(
 initial   begin
   a      = 1;
>  bb=2;
+  bb = 2;

   c      = 3;
   case (s)
     A:  y = 1;
>    BB:y=2;
+    BB: y = 2;
     // c
     default: y = 0;
   endcase
 end)"});
}

// Whole declarations selected change no line outside them, beside declarations of their kind laid out or not.
TEST(Selection, ChangesNoLineOutsideTheDeclarationsItHolds) {
  expect_partial(format_selection, {R"(
 module m;
     localparam A = 1;

>    localparam B = 2;
+  localparam B = 2;
     localparam C = 3;
     wire w;
 endmodule)",
                                    R"(
 package p;
   localparam int A = 1;
   localparam int B    = 2;
>  localparam int C=3;
+  localparam int C = 3;
 endpackage)",
                                    R"(
 module m;
   parameter A = 1;
>  parameter BB     = 2;
+  parameter BB = 2;
   parameter CCC = 3;
 endmodule)",
                                    R"(
 initial begin
   longest = 0;
=  b       = 1;
=  c       = 2;
 end)",
                                    R"(
 module m;
   localparam A = 1;
>    wire   w;
+  wire w;
   wire   v;
 endmodule)"});
}

TEST(Selection, LeavesFencesAndTheRestOfAUnitAlone) {
  expect_partial(format_selection, {R"(
 initial   begin
=  // tarvex: off
=  x=1;
=  // tarvex: on
>  y=1;
+  y = 1;
=// tarvex: off
=z=1;
=// tarvex: on
>  w=1;
+  w = 1;
 end)",
                                    R"(
>module   m;
+module m;
 wire   a;
 endmodule)"});
}

TEST(Selection, WorksBesideASyntaxErrorButNotOverIt) {
  expect_partial(format_selection, {R"(
 module m;
   wire = ;
>  wire   a;
+  wire a;
   wire = ;
 endmodule)"});
  for (const std::string_view text :
       {"module m;\nwire = ;\nendmodule\n", "module m;\ninitial begin x=1;\nendmodule\n"}) {
    const LineRange second{2, 2};
    EXPECT_THAT(shown(format_selection(text, {}, {&second, 1})),
                StartsWith("cannot format the selection: it contains a syntax error at "));
  }
}

}  // namespace
}  // namespace vlog_formatter
