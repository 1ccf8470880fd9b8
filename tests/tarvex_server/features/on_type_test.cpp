#include "tarvex_server/features/on_type.hpp"

#include <string>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "vlog_formatter/format.hpp"

namespace tarvex_server::features::on_type {
namespace {

using state::Document;

// A text with `|` where the caret is.
std::pair<Document, std::uint32_t> marked(std::string_view text) {
  const std::size_t bar = text.find('|');
  std::string plain = std::string(text.substr(0, bar)) + std::string(text.substr(bar + 1));
  return {Document::analysed(std::nullopt, std::move(plain), vlog_semantic::workspace::WorkspaceIndex()),
          static_cast<std::uint32_t>(bar)};
}

// The text after the edits, applied from the last.
std::string applied(const Document& document, std::vector<Edit> edits) {
  std::string text(document.text());
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
    text.replace(edit->start, edit->end - edit->start, edit->text);
  return text;
}

TEST(LevelTest, DepthOfANewLine) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> level;
  };
  const Case cases[] = {
      {"module m;\n|", 1},
      {"module m;\n  always_ff @(posedge clk) begin\n|", 2},
      {"module m;\n  always_ff @(posedge clk) begin\n    x <= 1;\n|end", 1},
      {"module m;\n  initial\n    if (a)\n|", 3},
      {"module m;\n  initial\n    if (a)\n      x = 1;\n|", 1},
      {"module m; initial begin\n case (s)\n|", 3},
      {"module m; initial begin\n case (s)\n 1:\n|", 4},
      {"module m; initial begin\n if (a) begin\n end else begin\n|", 3},
      {"module m; initial begin\n if (a) begin\n end else begin\n x = 1;\n end\n|", 2},
      {"module m;\n  assign x = a + (\n|", std::nullopt},
      {"module m;\n  assign x = a +\n|", std::nullopt},
      {"module m;\n specify\n|", std::nullopt},
      {"module m;\n property p;\n|", std::nullopt},
      {"module m; /* a\n| */", std::nullopt},
      {"module m; initial $display(\"a\n|\");", std::nullopt},
      {"class c;\n  extern function void f();\n|", 1},
      // Inside a list that ends its first line, a new entry; inside a macro's arguments, nothing is known.
      {"module m (\n|", 1},
      {"module m;\n  sub u (\n    .a(a),\n|", 2},
      {"module m;\n  sub u (\n    .a(a),\n|);", 1},
      {"module m;\n  `M(\n|", std::nullopt},
      {"module m;\n  sub u1 (.a(a)), u2 (\n|", std::nullopt},
      {"module m;\n  initial fork\n|", 2},
      {"class c;\n  constraint c_x {\n|", 2},
      {"", 0},
  };
  for (const Case& c : cases) {
    if (c.text.empty()) {
      const Document blank = Document::analysed(std::nullopt, "  \n", vlog_semantic::workspace::WorkspaceIndex());
      EXPECT_EQ(level_at(blank, 1), 0u);
      continue;
    }
    const auto [document, caret] = marked(c.text);
    EXPECT_EQ(level_at(document, caret), c.level) << c.text;
  }
}

// Line `line` (0-based) of the text; the blanks that begin a line.
std::string_view line_at(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  for (; line > 0; --line) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}
std::string_view indentation(std::string_view line) { return line.substr(0, line.find_first_not_of(" \t")); }

// Enter indents the new line as the formatter lays out the line typed there. Each case is the text as Enter leaves
// it: what stands before, the line break, the new line's text at column 0, and the rest that completes it; under the
// style that puts a header's and an instance's lists two levels deep when it is wrapped.
TEST(LevelTest, EnterIndentsAsTheFormatterLaysOutTheLine) {
  struct Case {
    std::string_view before, typed, after;
    bool wrapped = false;
  };
  const Case cases[] = {
      {"module m;\n  initial fork", "a = 1;", "  join\nendmodule\n"},
      {"module m;\n  initial begin\n    if (a) fork\n      a = 1;", "join", "  end\nendmodule\n"},
      {"module m;\n  always_comb begin", "x = 1;", "  end\nendmodule\n"},
      // Constraint blocks and sets, and a list of braces inside one.
      {"package p;\n  class c;\n    constraint c_x {", "x < 1;", "    }\n  endclass\nendpackage\n"},
      {"package p;\n  class c;\n    constraint c_x {\n      if (a) {", "y < 2;",
       "      }\n    }\n  endclass\nendpackage\n"},
      {"class c;\n  constraint c_x {\n    if (a) {\n      y < 2;\n    } else {", "y < 3;", "}\n  }\nendclass\n"},
      {"class c;\n  constraint c_x {\n    a -> {\n      y < 2;", "}", "  }\nendclass\n"},
      {"class c;\n  constraint c_x {\n    x dist {", "0 := 1, // a", "1 := 2\n    };\n  }\nendclass\n"},
      {"class c;\n  constraint c_x {\n    x dist {\n      0 := 1, // a\n      1 := 2", "};", "x < 3;\n  }\nendclass\n"},
      // Lists that end their first line: ports, parameters, connections, arguments.
      {"module m (", "input logic a, // a", "  input b\n);\nendmodule\n"},
      {"module m #(\n  parameter int A = 1 // a\n) (", "input a // a", ");\nendmodule\n"},
      {"module m\n  import p::*;\n(", "input a, // a", "input b\n);\nendmodule\n"},
      {"module m;\n  sub u (\n    .a(a), // a", ".b(b)", "  );\nendmodule\n"},
      {"module m;\n  initial begin\n    foo(", "a, // a", "      b\n    );\n  end\nendmodule\n"},
      {"module m;\n  initial begin\n    if (a)\n      foo(", "a, // a", "b);\n  end\nendmodule\n"},
      {"module m;\n  initial begin\n    foo(\n      bar(", "a, // a",
       "b\n      ),\n      c\n    );\n  end\nendmodule\n"},
      {"module m;\n  sub u (\n    .a(a) // a", ");", "endmodule\n"},
      {"module m (", "input logic a, // a", "  input b\n);\nendmodule\n", true},
      {"module m;\n  sub #(\n    .A(1) // a\n  ) u (", ".a(a), // a", ".b(b)\n  );\nendmodule\n", true},
      {"module m;\n  initial begin\n    foo(", "a, // a", "      b\n    );\n  end\nendmodule\n", true},
  };
  for (const Case& c : cases) {
    const std::string text = fmt::format("{}\n{}\n{}", c.before, c.typed, c.after);
    const std::size_t line = std::ranges::count(c.before, '\n') + 1;
    const vlog_formatter::Config config{.style = *vlog_formatter::preset(c.wrapped ? "google" : "tarvex")};
    const std::string laid_out = vlog_formatter::format_text(text, config).value();
    ASSERT_EQ(base::trim(line_at(laid_out, line)), c.typed) << laid_out;
    const Document document = Document::analysed(std::nullopt, text, vlog_semantic::workspace::WorkspaceIndex());
    const Layout layout{.indent_width = 2, .header_lists = c.wrapped ? 2u : 1u};
    const std::string typed = applied(document, after_line_break(document, c.before.size() + 1, layout, false));
    EXPECT_EQ(indentation(line_at(typed, line)), indentation(line_at(laid_out, line))) << text;
  }
}

TEST(AutoEndTest, EnterAfterBegin) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      // At the end of the file: the body line and `end` at the `if`'s indentation, without a line break after it.
      {"module m;\n  initial\n    if (a) begin\n|", "module m;\n  initial\n    if (a) begin\n      \n    end"},
      // An `end` that exists at the owner's indentation: only the indentation.
      {"module m;\n  initial begin\n|\n  end\nendmodule\n", "module m;\n  initial begin\n    \n  end\nendmodule\n"},
      // An `end` at another indentation belongs to an outer block.
      {"module m;\n  initial begin\n    if (a) begin\n|\n  end\nendmodule\n",
       "module m;\n  initial begin\n    if (a) begin\n      \n    end\n  end\nendmodule\n"},
      // The depth wins over the owner's indentation when it is deeper.
      {"module m; initial begin\n  if (a) begin\n  end else begin\n|\nend\n",
       "module m; initial begin\n  if (a) begin\n  end else begin\n      \n  end\nend\n"},
      {"module m;\n  initial begin : blk\n|", "module m;\n  initial begin : blk\n    \n  end"},
      {"module m;\r\n  initial begin\r\n|\r\nendmodule\r\n",
       "module m;\r\n  initial begin\r\n    \r\n  end\r\nendmodule\r\n"},
      {"module m;\n\tinitial begin\n|", "module m;\n\tinitial begin\n\t\t\n\tend"},
      // Both branches of a conditional share one `end`: nothing is owed.
      {"module m;\n`ifdef A\n  initial begin\n|\n`else\n  initial begin\n`endif\n    x = 1;\n  end\n",
       "module m;\n`ifdef A\n  initial begin\n    \n`else\n  initial begin\n`endif\n    x = 1;\n  end\n"},
  };
  for (const Case& c : cases) {
    const auto [document, caret] = marked(c.text);
    EXPECT_EQ(applied(document, after_line_break(document, caret, {.indent_width = 2}, true)), c.expected) << c.text;
  }
  // Without the automatic `end`, only the indentation; a caret after text on the line changes nothing.
  const auto [open, caret] = marked("module m;\n  initial begin\n|");
  EXPECT_EQ(applied(open, after_line_break(open, caret, {.indent_width = 2}, false)),
            "module m;\n  initial begin\n    ");
  const auto [typed, after] = marked("module m;\n  initial begin\n  x|");
  EXPECT_TRUE(after_line_break(typed, after, {.indent_width = 2}, true).empty());
}

}  // namespace
}  // namespace tarvex_server::features::on_type
