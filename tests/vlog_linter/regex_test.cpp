#include "vlog_linter/regex.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlog_linter {
namespace {

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  while (count-- > 0) text += piece;
  return text;
}

TEST(Regex, MatchesWholeTexts) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string_view> matched, refused;
  };
  const Case cases[] = {
      {"", {""}, {"a"}},
      {"abc", {"abc"}, {"", "ab", "abcd", "xabc", "ABC"}},
      {"^a b$", {"a b"}, {"^a b$"}},
      {R"(a\$)", {"a$"}, {"a"}},
      {R"(a\\$)", {R"(a\)"}, {R"(a\$)"}},
      {".", {"a", "é", "€", "😀"}, {"", "\n", "ab"}},
      {"a(b|c)*", {"a", "abcb"}, {"b", "abd"}},
      {"ab|cd|", {"ab", "cd", ""}, {"abcd", "ad"}},
      {"a+b?()", {"a", "aab"}, {"", "b", "abb"}},
      {"(a+|b)c", {"aac", "bc"}, {"abc"}},
      {"(a*b)?c", {"c", "bc", "aabc"}, {"ac"}},
      {"((a*)*|b)+c", {"c", "abaac"}, {"aa"}},
      {"([a-z0-9]+_)+c", {"addr_range_c"}, {"c", "a__c"}},
      {"[^a-cx]", {"d", "\n", "é"}, {"b", "x"}},
      {"[α-ω]+", {"λμ"}, {"Λ"}},
      {"[-a][a-][a-c-e][a^$.]", {"---^", "aae$"}, {"aad.", "aaab"}},
      {R"([\]\[\\\t-\n]+)", {"][\\\t\n"}, {"t"}},
      {R"(\d\w\s\r)", {"0_ \r", "9Z\v\r"}, {"a_ \r", "0$ \r", "0_x\r"}},
      {R"(\D\W\S)", {"a$é"}, {"0$x", "a_x", "a$ "}},
      {R"([^\W\d-]+)", {"a_Z"}, {"a1", "é", "`"}},
  };
  for (const auto& [pattern, matched, refused] : cases) {
    const auto regex = Regex::compile(pattern);
    ASSERT_TRUE(regex) << pattern << ": " << regex.error();
    for (const std::string_view text : matched) EXPECT_TRUE(regex->is_match(text)) << pattern << " on " << text;
    for (const std::string_view text : refused) EXPECT_FALSE(regex->is_match(text)) << pattern << " on " << text;
  }
}

TEST(Regex, RefusesWhatIsNotInTheDialect) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"a)", "unmatched `)`"},
      {"*a", "unexpected `*`"},
      {"a+?", "unexpected `?`"},
      {"a{2}", "unexpected `{`"},
      {"(?i)a", "unexpected `?`"},
      {"a$b", "unexpected `$`"},
      {"^^a", "unexpected `^`"},
      {"a]", "unexpected `]`"},
      {"(a|", "unclosed `(`"},
      {"[a-z", "unclosed `[`"},
      {"[a-", "unclosed `[`"},
      {"[]", "empty character class"},
      {"[^]a]", "empty character class"},
      {"[[:alpha:]]", "unexpected `[`"},
      {"[é-a]", "range `é-a` runs backwards"},
      {R"([\d-x])", "a class escape cannot bound a range"},
      {R"([a-\w])", "a class escape cannot bound a range"},
      {R"(\b)", R"(unknown escape `\b`)"},
      {R"([\1])", R"(unknown escape `\1`)"},
      {R"(a\)", "pattern ends in a backslash"},
      {repeated("(", 65) + repeated(")", 65), "pattern nesting too deep (limit 64)"},
      {repeated("a", 10'001), "pattern too long (limit 10000 characters)"},
  };
  for (const auto& [pattern, error] : cases) {
    const auto regex = Regex::compile(pattern);
    ASSERT_FALSE(regex) << pattern;
    EXPECT_EQ(regex.error(), error) << pattern;
  }
}

TEST(Regex, TakesPatternsAtTheLimits) {
  EXPECT_TRUE(Regex::compile(repeated("é", 10'000))->is_match(repeated("é", 10'000)));
  // A backtracking matcher would never finish either of these.
  EXPECT_FALSE(Regex::compile(repeated("(", 64) + "a" + repeated(")*", 64) + "b")->is_match(repeated("a", 1000)));
  EXPECT_TRUE(Regex::compile(repeated("a?", 200) + repeated("a", 200))->is_match(repeated("a", 200)));
}

}  // namespace
}  // namespace vlog_linter
