// The words a file mentions, as the counts of other files take them: ascending by bytes, each once.
#include "vlog_semantic/words.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAreArray;

// The words view the tokens' text, so they are copied before the tokens go.
std::vector<std::string> harvested(std::string_view text, bool raw_only = false) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return {"lex error: " + tokens.error().to_string()};
  const auto words = raw_only ? vlog_semantic::words::harvest_raw(*tokens) : vlog_semantic::words::harvest(*tokens);
  return {words.begin(), words.end()};
}

// Words that share their first eight bytes, that are the start of one another, or that hold bytes above 0x7f are
// where an order by a word's first bytes alone goes wrong.
TEST(Words, AreAscendingByBytesAndEachOnce) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> words;
  } cases[] = {
      {"module m; wire abcdefgh_2, abcdefgh_1, abcdefgh, abcdefg, abcdefgi, abcdefgh_1; endmodule\n",
       {"abcdefg", "abcdefgh", "abcdefgh_1", "abcdefgh_2", "abcdefgi", "m"}},
      {"module m; wire \\caf\xc3\xa9 , cafe, \\caf\xc3\xa8 , Cafe, _cafe, \\cafe ; endmodule\n",
       {"Cafe", "\\cafe", "\\caf\xc3\xa8", "\\caf\xc3\xa9", "_cafe", "cafe", "m"}},
      {"module m; initial $display(long_name_b, long_name_a, b, a); endmodule\n",
       {"$display", "a", "b", "long_name_a", "long_name_b", "m"}},
  };
  for (const auto& each : cases) EXPECT_THAT(harvested(each.text), ElementsAreArray(each.words)) << each.text;
}

TEST(Words, OfDirectivesAttributesAndMacrosAloneLeaveOutTheParsedNames) {
  constexpr std::string_view text =
      "`define WIDTH_OF_BUS_B 8\n`define WIDTH_OF_BUS_A(x) x\nmodule m; (* keep *) wire w = `WIDTH_OF_BUS_A(v);"
      " endmodule\n";
  EXPECT_THAT(harvested(text, true),
              ElementsAreArray({"WIDTH_OF_BUS_A", "WIDTH_OF_BUS_B", "define", "keep", "v", "x"}));

  // From a list of some of the tokens: only the words of those among them that hold raw words.
  const auto tokens = vlog_parser::tokenize(text);
  ASSERT_TRUE(tokens);
  std::vector<const vlog_parser::Token*> all;
  std::vector<const vlog_parser::Token*> after_module;
  for (const vlog_parser::Token& token : *tokens) {
    all.push_back(&token);
    if (token.start() > text.find("module")) after_module.push_back(&token);
  }
  EXPECT_THAT(vlog_semantic::words::harvest_raw(*tokens, all),
              ElementsAreArray(vlog_semantic::words::harvest_raw(*tokens)));
  EXPECT_THAT(vlog_semantic::words::harvest_raw(*tokens, after_module),
              ElementsAreArray({"WIDTH_OF_BUS_A", "keep", "v"}));
}

}  // namespace
