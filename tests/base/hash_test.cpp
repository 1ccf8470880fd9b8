#include "base/hash.hpp"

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
