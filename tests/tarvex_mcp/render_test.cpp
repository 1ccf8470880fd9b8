#include "tarvex_mcp/render.hpp"

#include <gmock/gmock.h>

namespace tarvex_mcp::render {
namespace {

using testing::ElementsAre;

TEST(Render, OneLineCountAndLines) {
  EXPECT_EQ(one_line("  a message\n    spread\tover lines \u00a0"), "a message spread over lines");
  EXPECT_EQ(one_line(" \n "), "");
  EXPECT_EQ(count(0, "file"), "0 files");
  EXPECT_EQ(count(1, "file"), "1 file");
  EXPECT_EQ(count(12, "module"), "12 modules");
  EXPECT_EQ(lines(7, 7), "7");
  EXPECT_EQ(lines(7, 9), "7\u20139");
}

TEST(Render, CappedKeepsTheFirstLinesAndCountsTheRest) {
  std::vector<std::string> exact(300, "x");
  capped(exact, 300);
  EXPECT_EQ(exact.size(), 300u);
  std::vector<std::string> over(301, "x");
  over.back() = "last";
  capped(over, 300);
  ASSERT_EQ(over.size(), 301u);
  EXPECT_EQ(over[299], "x");
  EXPECT_EQ(over[300], "\u2026 and 1 more");
}

TEST(Render, ByFileKeepsTheOrderOfFirstAppearance) {
  const std::vector<Site> sites = {{"a.sv", 3}, {"b.sv", 1}, {"a.sv", 3}, {"a.sv", 2}};
  EXPECT_THAT(by_file(sites), ElementsAre("a.sv:3,2", "b.sv:1"));
}

TEST(Render, WarningsAndKindWords) {
  std::vector<std::string> out = {"done"};
  warnings(out, std::vector<std::string>{"a\n  b"});
  EXPECT_THAT(out, ElementsAre("done", "warning: a b"));
  for (const char* word : {"enum_value", "argument", "net", "coverpoint"}) EXPECT_TRUE(is_kind_word(word)) << word;
  for (const char* word : {"Module", "enumvariant", "tfarg", ""}) EXPECT_FALSE(is_kind_word(word)) << word;
}

}  // namespace
}  // namespace tarvex_mcp::render
