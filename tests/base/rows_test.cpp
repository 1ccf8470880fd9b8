#include "base/rows.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/table.hpp"

namespace base {
namespace {

struct Row {
  std::uint64_t key = 0;
  std::uint32_t value = 7;

  friend bool operator==(const Row&, const Row&) = default;
};

// Through sizes that take the room from the heap to a mapping of its own, every row stays as written; a row of the
// list itself, pushed or appended while the room moves, is copied whole.
TEST(Rows, KeepEveryRowWhileTheirRoomGrows) {
  Rows<Row> rows;
  std::vector<Row> expected;
  for (std::uint64_t at = 0; at < 300'000; ++at) {
    const Row row{.key = at * 2654435761u, .value = static_cast<std::uint32_t>(at)};
    if (rows.size() == rows.capacity() && !rows.empty()) {
      rows.push_back(rows[rows.size() / 2]);
      expected.push_back(expected[expected.size() / 2]);
    }
    rows.push_back(row);
    expected.push_back(row);
  }
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_TRUE(std::ranges::equal(rows, expected));

  while (rows.size() < rows.capacity()) rows.push_back({});
  const std::size_t before = rows.size();
  rows.append(std::span(rows.begin() + 3, rows.end()));
  expected.resize(before, Row{});
  for (std::size_t at = 3; at < before; ++at) expected.push_back(expected[at]);
  EXPECT_TRUE(std::ranges::equal(rows, expected));
}

// A room of its own spans whole large pages and holds as many rows as fit in them, also for rows whose size does not
// divide a page; a room from the heap is as large as asked.
TEST(Rows, MapTheirOwnRoomInWholeLargePages) {
  constexpr std::size_t LargePage = std::size_t{2} << 20;
  struct Odd {
    std::uint8_t bytes[24];
  };
  Rows<Row> small;
  small.reserve(1000);
  EXPECT_EQ(small.capacity(), 1000u);

  Rows<Row> rows;
  rows.reserve(70'000);  // a little over a megabyte
  EXPECT_EQ(rows.capacity(), LargePage / sizeof(Row));
  Rows<Odd> odd;
  for (std::size_t at = 0; at < 200'000; ++at) {
    odd.push_back({{static_cast<std::uint8_t>(at)}});
    const std::size_t bytes = odd.capacity() * sizeof(Odd);
    if (bytes < LargePage / 2) continue;
    const std::size_t pages = (bytes + LargePage - 1) / LargePage;
    ASSERT_LT(pages * LargePage - bytes, sizeof(Odd)) << odd.capacity() << " rows";
  }
  for (std::size_t at = 0; at < odd.size(); ++at) ASSERT_EQ(odd[at].bytes[0], static_cast<std::uint8_t>(at));
}

TEST(Rows, CopiesOwnTheirRoomAndStartAsTheDefault) {
  Rows<Row> sized(5);
  EXPECT_TRUE(std::ranges::equal(sized, std::vector<Row>(5)));

  Rows<Row> copy = sized;
  sized[0].value = 1;
  sized.push_back({.key = 9});
  EXPECT_EQ(copy, Rows<Row>(5));
  EXPECT_NE(copy, sized);

  Rows<Row> moved = std::move(sized);
  EXPECT_EQ(moved.size(), 6u);
  EXPECT_EQ(moved[5].key, 9u);

  enum class Id : std::uint32_t {};
  const Table<Id, Row> table(std::span<const Row>(copy.begin(), copy.end()));
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table[Id{4}], Row{});
}

}  // namespace
}  // namespace base
