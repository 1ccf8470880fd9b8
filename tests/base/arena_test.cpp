#include "base/arena.hpp"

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

}  // namespace
}  // namespace base
