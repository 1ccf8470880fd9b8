#include "vlog_parser/line_index.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vlog_parser/lexer.hpp"

namespace vlog_parser {
namespace {

TEST(LineIndex, CountsBytesForUsersAndUtf16ForEditors) {
  const std::string_view text = "a\r\n\u00e9\U0001F600b\n";
  const LineIndex index(text);
  const struct {
    std::uint32_t offset;
    LineCol for_users;
    Utf16Position for_editors;
  } cases[] = {
      {0, {1, 1}, {0, 0}}, {2, {1, 3}, {0, 1}},  // between CR and LF
      {3, {2, 1}, {1, 0}}, {7, {2, 5}, {1, 1}},  // inside a character
      {9, {2, 7}, {1, 3}}, {99, {3, 1}, {2, 0}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(index.line_col(each.offset), each.for_users) << each.offset;
    EXPECT_EQ(index.utf16_position(text, each.offset), each.for_editors) << each.offset;
  }
}

// Columns are counted by blocks of bytes; a long line crosses several.
TEST(LineIndex, CountsUtf16AcrossLongLines) {
  std::string text = "x\n";
  for (int i = 0; i < 100; ++i) text += "\u00e9\U0001F600";  // 6 bytes, 3 units
  text += "ab\ncd";
  const LineIndex index(text);
  EXPECT_EQ(index.utf16_position(text, 2 + 6 * 50), (Utf16Position{1, 150}));
  EXPECT_EQ(index.utf16_position(text, 2 + 6 * 100 + 1), (Utf16Position{1, 301}));
  EXPECT_EQ(index.utf16_position(text, 2 + 6 * 100 + 4), (Utf16Position{2, 1}));
  EXPECT_EQ(index.line_col(2 + 6 * 100 + 1), (LineCol{2, 602}));
}

// An index made from the lexer's line starts answers as one that finds them itself: every token that may hold a
// line feed counts it.
TEST(LineIndex, FromTheLexersLineStartsIsTheSame) {
  const std::string_view texts[] = {
      "module m;\n  wire a;\nendmodule",
      "\xef\xbb\xbf\nmodule m; endmodule\n\n",
      "/* one\n two\n */ // three\r\nmodule m; endmodule\r\n",
      "module m;\n  initial $display(\"a\\\n b\");\nendmodule\n",
      "`define M(a, \\\n b) a + \\\n b\nmodule m; wire w = `M(1,\n 2);\nendmodule\n",
      "module m;\n  (* keep,\n     mark *) wire \\odd\\name  ;\n  wire [7:0] v = 8 'h FF;\nendmodule\n",
      "",
  };
  for (const std::string_view text : texts) {
    const auto tokens = tokenize(text);
    ASSERT_TRUE(tokens.has_value()) << text;
    const LineIndex scanned(text);
    const LineIndex lexed(text, tokens->line_starts);
    EXPECT_THAT(lexed.line_starts(), testing::ElementsAreArray(scanned.line_starts())) << text;
    for (std::uint32_t offset = 0; offset <= text.size(); ++offset) {
      ASSERT_EQ(lexed.utf16_position(text, offset), scanned.utf16_position(text, offset)) << text << " @" << offset;
    }
  }
}

// A position looked for from a line near it is the one bisected for, whichever line is named: before the offset's,
// a line or many lines ahead of it, past it, or past the last line.
TEST(LineIndex, ALineHintNeverChangesAPosition) {
  const std::string_view texts[] = {
      "module m;\n  wire a;\nendmodule",
      "a\r\n\n\n\n\n\n\n\xC3\xA9\xF0\x9F\x98\x80\r\n\r\nb\n",
      "\n\n\n\n\n\n\n\n\n\n",
      "",
  };
  for (const std::string_view text : texts) {
    const LineIndex index(text);
    const auto lines = static_cast<std::uint32_t>(index.line_starts().size());
    for (std::uint32_t offset = 0; offset <= text.size() + 1; ++offset) {
      for (std::uint32_t near = 0; near <= lines + 1; ++near) {
        ASSERT_EQ(index.utf16_position(text, offset, near), index.utf16_position(text, offset))
            << text << " @" << offset << " from " << near;
        ASSERT_EQ(index.line_from(offset, near), index.line_col(offset).line - 1) << text << " @" << offset;
      }
    }
  }
}

}  // namespace
}  // namespace vlog_parser
