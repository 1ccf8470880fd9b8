#include "base/text.hpp"

#include <string>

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

}  // namespace
}  // namespace base
