#include "tarvex_server/server/sync.hpp"

#include <random>

#include <gmock/gmock.h>

namespace tarvex_server::server {
namespace {

ContentChange ranged(std::uint32_t l0, std::uint32_t c0, std::uint32_t l1, std::uint32_t c1, std::string text) {
  return {protocol::Utf16Range{{l0, c0}, {l1, c1}}, std::move(text)};
}

TEST(Sync, ChangesApplyInOrderAndClampToTheText) {
  struct Case {
    const char* name;
    std::string base;
    std::vector<ContentChange> changes;
    std::string text;
    std::optional<std::uint32_t> end;
  };
  const std::vector<Case> cases = {
      {"second change sees the first", "ab\ncd\n", {ranged(0, 0, 0, 1, "XY"), ranged(0, 2, 0, 3, "")}, "XY\ncd\n", 2},
      {"start past the end appends", "ab", {ranged(5, 0, 6, 0, "!")}, "ab!", 3},
      {"end before start inserts at start", "abcd", {ranged(0, 3, 0, 1, "-")}, "abc-d", 4},
      {"column past a CR LF line stops before it", "ab\r\ncd", {ranged(0, 9, 0, 9, "!")}, "ab!\r\ncd", 3},
      {"whole text, then ranged", "x", {{std::nullopt, "abc"}, ranged(0, 1, 0, 2, "")}, "ac", 1},
      {"ranged, then whole text", "x", {ranged(0, 0, 0, 0, "a"), {std::nullopt, "new"}}, "new", std::nullopt},
      {"inside a surrogate pair lands after it",
       "\xF0\x9F\x98\x80"
       "b",
       {ranged(0, 1, 0, 1, "!")},
       "\xF0\x9F\x98\x80!b",
       5},
  };
  for (const Case& c : cases) {
    const Applied applied = apply_changes_at(c.base, c.changes);
    EXPECT_EQ(applied.text, c.text) << c.name;
    EXPECT_EQ(applied.end_of_last_edit, c.end) << c.name;
  }
}

}  // namespace
}  // namespace tarvex_server::server

namespace tarvex_server::server {
namespace {

// Many changes in one notification give what applying them one at a time to a freshly indexed text gives.
TEST(Sync, ManyChangesAgreeWithOneAtATime) {
  std::mt19937 random(7);
  std::string base = "module m;\r\n  wire \xC3\xA9;\n\n  // \xF0\x9F\x98\x80 x\nendmodule\n";
  std::vector<ContentChange> changes;
  std::string expected = base;
  for (int i = 0; i < 500; ++i) {
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    ContentChange change{protocol::Utf16Range{{pick(8), pick(14)}, {pick(8), pick(14)}},
                         std::string(pick(3), "ab\n\r;"[pick(5)])};
    const vlog_parser::LineIndex lines(expected);
    const protocol::Positions positions(expected, lines);
    const std::uint32_t start = positions.offset(change.range->start);
    const std::uint32_t end = std::max(start, positions.offset(change.range->end));
    expected.replace(start, end - start, change.text);
    changes.push_back(std::move(change));
  }
  EXPECT_EQ(apply_changes_at(base, changes).text, expected);
}

}  // namespace
}  // namespace tarvex_server::server
