#include "base/arena.hpp"

#include <cstdint>

#include <gtest/gtest.h>

namespace base {
namespace {

// What is allocated after a mark goes at once, however many blocks it took, and what was allocated before stays.
TEST(Arena, RewindingFreesWhatCameAfterTheMark) {
  Arena arena;
  int* const kept = arena.make(7);
  const Arena::Mark mark = arena.mark();
  const std::size_t reserved = arena.bytes_reserved();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100'000; ++i) arena.make(i);
    EXPECT_GT(arena.bytes_reserved(), reserved);
    arena.rewind(mark);
    EXPECT_EQ(arena.bytes_reserved(), reserved);
    EXPECT_EQ(*kept, 7);
    EXPECT_EQ(arena.make(8), kept + 2) << "the next allocation goes where the mark was";
    arena.rewind(mark);
  }
}

// Only the latest allocation is taken back: one with anything after it stays where it is.
TEST(Arena, TakesBackOnlyTheLatestAllocation) {
  Arena arena;
  int* const first = arena.make(1);
  int* const second = arena.make(2);
  arena.take_back(first);
  EXPECT_EQ(arena.make(3), second + 2) << "an allocation with another after it stays";
  EXPECT_EQ(*second, 2);
  int* const latest = arena.make(4);
  arena.take_back(latest);
  EXPECT_EQ(arena.make(5), latest);
}

bool within(const void* address, const void* start, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  return at >= first && at < first + size;
}

// The block that a large tree reserved goes on to the next large structure, and back again; an arena that gave its
// room away allocates from its other blocks again, and one that took a room in allocates from it first.
TEST(Arena, PassesItsLargestBlockOnAndTakesARoomIn) {
  constexpr std::size_t Large = std::size_t{1} << 20;
  Arena first;
  first.reserve(Large);
  const auto* const in_large = first.allocate<std::byte>(Large);
  const auto* const in_small = first.allocate<std::byte>(1000);

  Room room = first.release_largest();
  ASSERT_GE(room.size(), Large);
  EXPECT_TRUE(within(in_large, room.data(), room.size()));
  EXPECT_EQ(first.bytes_reserved(), 0U);
  EXPECT_EQ(static_cast<const void*>(first.allocate<std::byte>(1000)), in_small) << "the small block is used again";

  Arena second;
  const void* const data = room.data();
  const std::size_t size = room.size();
  second.adopt(std::move(room));
  EXPECT_TRUE(room.empty());  // NOLINT(bugprone-use-after-move): a moved room is empty
  EXPECT_EQ(second.bytes_reserved(), size);
  EXPECT_TRUE(within(second.make(7), data, size));
  const Arena::Mark mark = second.mark();
  second.allocate<std::byte>(2 * Large);
  second.rewind(mark);
  EXPECT_EQ(second.bytes_reserved(), size);
  EXPECT_TRUE(within(second.make(8), data, size));
}

}  // namespace
}  // namespace base
