#include "tarvex_server/features/on_type.hpp"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    EXPECT_EQ(applied(document, after_line_break(document, caret, 2, true)), c.expected) << c.text;
  }
  // Without the automatic `end`, only the indentation; a caret after text on the line changes nothing.
  const auto [open, caret] = marked("module m;\n  initial begin\n|");
  EXPECT_EQ(applied(open, after_line_break(open, caret, 2, false)), "module m;\n  initial begin\n    ");
  const auto [typed, after] = marked("module m;\n  initial begin\n  x|");
  EXPECT_TRUE(after_line_break(typed, after, 2, true).empty());
}

}  // namespace
}  // namespace tarvex_server::features::on_type
