#include "tarvex_server/protocol/positions.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

namespace tarvex_server::protocol {
namespace {

struct Text {
  std::string text;
  vlog_parser::LineIndex lines{text};
  Positions view() const { return {text, lines}; }
};

TEST(Positions, OffsetsOfEditorPositions) {
  // a, U+1F600 (4 bytes, 2 units), b; then a CR LF line and a last line.
  const Text emoji{
      "a\xF0\x9F\x98\x80"
      "b\r\nxy\r\nlast"};
  struct Case {
    std::uint32_t line, character, offset;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 2, 5}, Case{0, 3, 5}, Case{0, 4, 6},
                        Case{0, 99, 6},  // past the line: before its CR LF
                        Case{1, 1, 9}, Case{1, 7, 10}, Case{2, 2, 14}, Case{3, 0, 16}, Case{99, 0, 16}}) {
    EXPECT_EQ(emoji.view().offset(c.line, c.character), c.offset) << c.line << ":" << c.character;
  }
  const Text empty{""};
  EXPECT_EQ(empty.view().offset(0, 0), 0u);
  EXPECT_EQ(empty.view().offset(3, 3), 0u);
}

TEST(Positions, EmptyDiagnosticSpansWidenToTheirLine) {
  const Text text{"abc\n\nxy\r\n\r\n"};
  const auto range = [&](std::uint32_t at) { return text.view().diagnostic_range(at, at); };
  EXPECT_EQ(range(1), (Utf16Range{{0, 0}, {0, 3}}));
  EXPECT_EQ(range(4), (Utf16Range{{0, 0}, {0, 3}}));  // an empty line gives the one before
  EXPECT_EQ(range(6), (Utf16Range{{2, 0}, {2, 2}}));  // the CR of CR LF is no column
  EXPECT_EQ(range(9), (Utf16Range{{3, 0}, {3, 0}}));  // a line of CR LF alone stays itself
  const Text first_empty{"\nabc"};
  EXPECT_EQ(first_empty.view().diagnostic_range(0, 0), (Utf16Range{{0, 0}, {0, 0}}));
  EXPECT_EQ(text.view().diagnostic_range(0, 2), (Utf16Range{{0, 0}, {0, 2}}));
}

// A parse error starts where the command line says it is, also on the empty line after the last line feed.
TEST(Positions, EmptyErrorSpansStartAtTheirPlace) {
  const Text text{"abc\n\nxy\r\nz\n"};
  RangeCursor cursor(text.view());
  EXPECT_EQ(cursor.error_range(1, 1), (Utf16Range{{0, 1}, {0, 3}}));
  EXPECT_EQ(cursor.error_range(4, 4), (Utf16Range{{1, 0}, {1, 0}}));
  EXPECT_EQ(cursor.error_range(5, 5), (Utf16Range{{2, 0}, {2, 2}}));  // the CR of CR LF is no column
  EXPECT_EQ(cursor.error_range(11, 11), (Utf16Range{{4, 0}, {4, 0}}));
  EXPECT_EQ(cursor.error_range(0, 2), (Utf16Range{{0, 0}, {0, 2}}));
}

// Findings come sorted, but a cursor must give what single conversions give for spans in any order: on the next
// line, many lines on, back, empty (widened to a line), past the end and inside a character.
TEST(Positions, RangeCursorAgreesWithSingleConversions) {
  const Text text{"module m;\n\n  wire caf\xC3\xA9;\r\n\r\n\xF0\x9F\x98\x80 x\n\n\n\n\n\n  wire w; \nend"};
  const auto size = static_cast<std::uint32_t>(text.text.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  for (std::uint32_t start = 0; start <= size + 2; ++start) {
    for (const std::uint32_t length : {0u, 1u, 3u, 17u}) spans.emplace_back(start, start + length);
  }
  const auto agree = [&](const auto& order) {
    RangeCursor cursor(text.view());
    for (const auto& [start, end] : order) {
      ASSERT_EQ(cursor.diagnostic_range(start, end), text.view().diagnostic_range(start, end)) << start << "-" << end;
      ASSERT_EQ(cursor.range(end, start + 1), text.view().range(end, start + 1)) << end << "-" << start + 1;
    }
  };
  agree(spans);
  agree(std::vector(spans.rbegin(), spans.rend()));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> leaps;
  for (std::size_t at = 0; at < spans.size(); ++at) leaps.push_back(spans[at * 37 % spans.size()]);
  agree(leaps);
}

TEST(Positions, WalkerAgreesWithSingleConversions) {
  const Text text{
      "ab\xC3\xA9"
      "cd\xF0\x9F\x98\x80"
      "efgh\r\nxyz"};
  PositionWalker walker(text.view());
  for (std::uint32_t offset : {10u, 4u, 12u, 3u, 15u, 16u, 13u, 14u, 99u}) {
    EXPECT_EQ(walker.position(offset), text.lines.utf16_position(text.text, offset)) << offset;
  }
}

}  // namespace
}  // namespace tarvex_server::protocol
