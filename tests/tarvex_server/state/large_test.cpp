#include "tarvex_server/state/large.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvex_server::state {
namespace {

// The text of the definition found from the offset of `at` within `text`, with the offset shown as its start.
std::string definition_at(std::string_view text, std::string_view at, std::size_t shift = 0) {
  const auto found = large::definition(text, static_cast<std::uint32_t>(text.rfind(at) + shift));
  if (!found) return "none";
  return std::to_string(found->start);
}

TEST(Large, GuessesTheDeclarationFromTheWordBefore) {
  EXPECT_EQ(definition_at("wire a; assign b = a;", "a;"), "5");
  EXPECT_EQ(definition_at("wire a; assign b = a;", "a; assign"), "5");
  EXPECT_EQ(definition_at("assign b = a; wire a;", "a; wire"), "19");
  EXPECT_EQ(definition_at("input\n    clk;", "clk"), "10");
  EXPECT_EQ(definition_at("output reg q;", "q"), "11");
  EXPECT_EQ(definition_at("reg [3:0] r;", "r;"), "none");
  EXPECT_EQ(definition_at("wire ab, a;", "a;"), "none");
  EXPECT_EQ(definition_at("a  b", " ", 1), "none");
  EXPECT_EQ(definition_at("wire w", "w", 1), "5");       // right after the word, at the end
  EXPECT_EQ(definition_at("wire w", "w", 99), "5");      // clamped to the end, right after the word
  EXPECT_EQ(definition_at("wire w;", ";", 99), "none");  // clamped to the end, after the `;`
}

TEST(Large, IdentifiersAndReferences) {
  const std::string_view text = "$display(a_b); wire a_b; x = a_b+a_bc;";
  const auto word = large::identifier_at(text, 0);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->slice(text), "$display");
  const auto definition = large::definition(text, 10);
  ASSERT_TRUE(definition);
  const std::vector<vlog_parser::TextRange> all = large::references(text, "a_b", std::nullopt, 1000);
  ASSERT_EQ(all.size(), 3u);
  const std::vector<vlog_parser::TextRange> others = large::references(text, "a_b", definition, 1000);
  EXPECT_EQ(others, (std::vector<vlog_parser::TextRange>{all[0], all[2]}));
  EXPECT_EQ(large::references(text, "a_b", std::nullopt, 2).size(), 2u);
}

}  // namespace
}  // namespace tarvex_server::state
