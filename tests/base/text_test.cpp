#include "base/text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.hpp"

namespace base {
namespace {

TEST(Echoed, KeepsShortTextsAndCutsLongOnesAtACharacter) {
  const std::string limit(EchoedBytes, 'a');
  EXPECT_EQ(echoed(""), "");
  EXPECT_EQ(echoed(limit), limit);
  EXPECT_EQ(echoed(limit + "b"), limit + "… (101 bytes)");
  // A two-byte character across the limit is left out whole.
  const std::string straddling = std::string(EchoedBytes - 1, 'a') + "é" + std::string(5'000'000, 'z');
  const std::string cut = echoed(straddling);
  EXPECT_EQ(cut, std::string(EchoedBytes - 1, 'a') + "… (5000101 bytes)");
  EXPECT_TRUE(is_valid_utf8(cut));
}

TEST(JoinFirst, NamesUpToTheCapAndCountsTheRest) {
  const std::vector<std::string> names{"a", "b", "c"};
  EXPECT_EQ(join_first({}, 2, ", ", " and "), "");
  EXPECT_EQ(join_first(names, 3, ", ", " and "), "a, b, c");
  EXPECT_EQ(join_first(names, 2, "; ", "; and "), "a; b; and 1 more");
  EXPECT_EQ(join_first(names, 0, ", ", " and "), " and 3 more");
}

}  // namespace
}  // namespace base
