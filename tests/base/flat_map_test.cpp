#include "base/flat_map.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.hpp"

namespace base {
namespace {

// Short texts are compared in two reads that may overlap: a byte that differs anywhere, at every length, tells them
// apart, and so does a length.
TEST(Bytes, SameTextSeesEveryByteAtEveryLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string text(length, 'a');
    EXPECT_TRUE(same_text(text, std::string(text))) << length;
    EXPECT_FALSE(same_text(text, text + 'a')) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = 'b';
      EXPECT_FALSE(same_text(text, other)) << length << " at " << at;
    }
  }
}

// Texts that share all but one byte, among more than fill the first table, each keep the place of their first
// insertion, and only a new one is stored, as the copy that the map keeps.
TEST(FlatMap, FindsOrInsertsEachTextOnce) {
  std::vector<std::string> texts;
  for (std::size_t length = 1; length <= 24; ++length) {
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string text(length, 'x');
      text[at] = 'y';
      if (std::ranges::find(texts, text) == texts.end()) texts.push_back(text);
    }
  }
  ASSERT_GT(texts.size(), 32U);

  FlatSet<std::string_view> set;
  std::deque<std::string> copies;
  const auto keep = [&](std::string_view text) -> std::string_view { return copies.emplace_back(text); };
  for (std::size_t round = 0; round < 2; ++round) {
    for (std::size_t index = 0; index < texts.size(); ++index) {
      const std::string looked_up = texts[index];
      EXPECT_EQ(set.find_or_insert(looked_up, keep), index) << texts[index];
    }
  }
  ASSERT_EQ(copies.size(), texts.size());
  for (std::size_t index = 0; index < texts.size(); ++index) {
    EXPECT_EQ(set.at_position(static_cast<std::uint32_t>(index)).key.data(), copies[index].data());
    EXPECT_EQ(set.position_of(texts[index]), index);
  }
  EXPECT_FALSE(set.contains("z"));
  EXPECT_TRUE(set.insert("z"));
  EXPECT_EQ(set.position_of("z"), texts.size());
}

// A key hashed by its caller lands where one hashed by the map does, in a map that grows meanwhile, whichever way
// each lookup and count is asked.
TEST(FlatMap, TakesTheHashOfAKeyFromItsCaller) {
  using Counts = FlatMap<std::string_view, std::uint32_t>;
  std::vector<std::string> names;
  for (int index = 0; index < 100; ++index) names.push_back("n" + std::to_string(index));
  Counts counts;
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string_view name = names[index];
    ++(index % 2 ? counts.at(name, Counts::hash_of(name)) : counts[name]);
  }
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string_view name = names[index];
    ++(index % 3 ? counts[name] : counts.at(name, Counts::hash_of(name)));
  }
  ASSERT_EQ(counts.size(), names.size());
  for (const std::string& name : names) {
    ASSERT_NE(counts.find(name, Counts::hash_of(name)), nullptr) << name;
    EXPECT_EQ(*counts.find(name, Counts::hash_of(name)), 2U) << name;
    EXPECT_EQ(counts.get(name), 2U) << name;
  }
  EXPECT_EQ(counts.find("n100", Counts::hash_of("n100")), nullptr);
  EXPECT_EQ(Counts().find("n1", Counts::hash_of("n1")), nullptr);
}

// Room asked for ahead, by an empty map or one that holds keys already, more or less than it has, changes neither what
// it finds nor the order of its keys.
TEST(FlatMap, KeepsItsKeysThroughRoomAskedForAhead) {
  for (const std::size_t before : {0, 1, 15, 16, 100}) {
    for (const std::size_t asked : {0, 10, 16, 17, 1000}) {
      FlatMap<std::uint64_t, std::uint32_t> map;
      std::uint32_t count = 0;
      for (; count < before; ++count) map.insert(count * 7919, count);
      map.reserve(asked);
      for (; count < before + 200; ++count) map.insert(count * 7919, count);
      ASSERT_EQ(map.size(), count);
      for (std::uint32_t at = 0; at < count; ++at) {
        EXPECT_EQ(map.get(at * 7919), at) << before << " " << asked << " " << at;
        EXPECT_EQ(map.at_position(at).key, at * 7919);
      }
      EXPECT_FALSE(map.contains(7));
    }
  }
}

// Past a megabyte the slots and the plain entries move to room of their own, which grows by moving its pages: every
// key keeps its value and its place in the order, and a map of values that are not plain keeps them whole as well.
TEST(FlatMap, KeepsEveryEntryAsItsTablesMoveToRoomOfTheirOwn) {
  FlatMap<std::uint64_t, std::uint32_t> plain;
  FlatMap<std::uint32_t, std::string> texts;
  constexpr std::uint32_t Count = 300'000;
  for (std::uint32_t at = 0; at < Count; ++at) {
    ASSERT_TRUE(plain.insert(std::uint64_t{at} * 2654435761u, at));
    if (at % 8 == 0) texts.insert(at, std::string(20, static_cast<char>('a' + at % 26)) + std::to_string(at));
  }
  ASSERT_FALSE(plain.insert(0, 1));
  ASSERT_EQ(plain.size(), Count);
  for (std::uint32_t at = 0; at < Count; ++at) {
    ASSERT_EQ(plain.get(std::uint64_t{at} * 2654435761u), at);
    ASSERT_EQ(plain.at_position(at).key, std::uint64_t{at} * 2654435761u);
  }
  EXPECT_FALSE(plain.contains(1));
  for (std::uint32_t at = 0; at < Count; at += 8) {
    ASSERT_EQ(*texts.find(at), std::string(20, static_cast<char>('a' + at % 26)) + std::to_string(at));
  }

  const FlatMap<std::uint64_t, std::uint32_t> copy = plain;
  plain.insert(1, 7);
  EXPECT_EQ(copy.size(), Count);
  EXPECT_FALSE(copy.contains(1));
  EXPECT_EQ(copy.get(std::uint64_t{Count - 1} * 2654435761u), Count - 1);
}

}  // namespace
}  // namespace base
