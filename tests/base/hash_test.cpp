#include "base/hash.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Hash, IsTheStandardFnv1a) {
  EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325);
  EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8c);
  EXPECT_EQ(fnv1a("foobar"), 0x85944171f73967e8);
  EXPECT_EQ(fnv1a("module top(input a);\nendmodule\n"), 0x442a18cd734934c0);
  EXPECT_EQ(fnv1a("caf\u00e9 \u00fcber \u03b1\u03b2\u03b3"), 0x065f35455e719161);
  static_assert(fnv1a("module top(input a);\nendmodule\n") == 0x442a18cd734934c0);
}

// Eight bytes go at a time, the rest one by one: every length, and bytes above 0x7F, hash as the definition has it.
TEST(Hash, EveryLengthHashesByteByByte) {
  std::string text;
  for (int length = 0; length < 70; ++length) {
    std::uint64_t expected = 0xcbf29ce484222325;
    for (const char byte : text) expected = (expected ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
    EXPECT_EQ(fnv1a(text), expected) << length;
    EXPECT_EQ(fnv1a(text, 42), fnv1a(std::string_view(text).substr(length / 2), fnv1a(text.substr(0, length / 2), 42)))
        << length;
    text += static_cast<char>(length * 37 + 100);
  }
}

TEST(Hash, OfTwoTextsAtOnceEqualsEachAlone) {
  const std::string longer = "module top(input a);\nendmodule\n";
  for (const auto& [first, second] : {std::pair<std::string_view, std::string_view>{"", ""},
                                      {"", longer},
                                      {longer, ""},
                                      {"a", longer},
                                      {longer, std::string_view(longer).substr(0, 7)},
                                      {longer, longer}}) {
    const HashPair both = fnv1a_pair(first, second);
    EXPECT_EQ(both.first, fnv1a(first)) << first << " / " << second;
    EXPECT_EQ(both.second, fnv1a(second)) << first << " / " << second;
  }
}

}  // namespace
}  // namespace base
