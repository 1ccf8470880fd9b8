#include "base/utf8.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Utf8, EveryScalarValueSurvivesEncoding) {
  for (const char32_t code : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF}) {
    std::string text;
    append_char(text, code);
    EXPECT_TRUE(is_valid_utf8("more than a word of ASCII" + text));
    EXPECT_EQ(decode_char(text).code, code);
    EXPECT_EQ(count_chars(text), 1);
  }
}

// Counted a word at a time: each wide character at each place of texts around the size of a word and longer.
TEST(Utf8, CountsTheCharactersOfTextsOfEveryLength) {
  for (const std::string_view wide : {"\u00E9", "\u20AC", "\U0001F600"}) {
    for (std::size_t length = 0; length <= 20; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text.replace(at, 1, wide);
        EXPECT_EQ(count_chars(text), length) << text;
        EXPECT_EQ(count_chars(text + std::string(wide) + std::string(wide)), length + 2) << text;
      }
    }
  }
}

TEST(Utf8, InvalidSequencesAreRefusedAndReplaced) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"caf\xE9", "caf�"},           // Latin-1
      {"\xC0\x80", "��"},            // overlong
      {"\xE0\x9F\xBF", "���"},       // overlong
      {"\xED\xA0\x80", "���"},       // a surrogate
      {"\xF4\x90\x80\x80", "����"},  // above U+10FFFF
      {"\xF0\x9F\x98!", "�!"},       // cut short
  };
  for (const auto& [bytes, shown] : cases) {
    EXPECT_FALSE(is_valid_utf8(bytes)) << shown;
    EXPECT_EQ(to_valid_utf8(bytes), shown);
  }
}

// ASCII is skipped a word and four words at a time: a character is judged wherever it falls among them.
TEST(Utf8, ACharacterIsJudgedAtEveryPlaceInALongText) {
  const std::string ascii(80, 'x');
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    const std::string before = ascii.substr(0, at), after = ascii.substr(at);
    EXPECT_FALSE(is_valid_utf8(before + "\xE9" + after)) << at;
    EXPECT_FALSE(is_valid_utf8(before + "\xF0\x9F\x98" + after)) << at;
    EXPECT_TRUE(is_valid_utf8(before + "\u00E9\U0001F600" + after)) << at;
    EXPECT_EQ(is_all_ascii(before + "\x7F" + after), true) << at;
    EXPECT_EQ(is_all_ascii(before + "\u00E9" + after), false) << at;
  }
}

TEST(Utf8, TrimKnowsUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\u00A0\t a é\u3000\r\n"), "a é");
  EXPECT_EQ(trim(" \u2003 "), "");
  EXPECT_EQ(trim("\u200Ba"), "\u200Ba");
}

// ASCII blanks take a shorter way than other white space; mixed, each end loses all of both and nothing else.
TEST(Utf8, TrimsEachEndOfAsciiAndOtherWhiteSpace) {
  struct Case {
    std::string_view text, start_trimmed, end_trimmed;
  };
  for (const auto& [text, start_trimmed, end_trimmed] : {
           Case{" \t\u00A0 \u3000x y \u2003\t \n", "x y \u2003\t \n", " \t\u00A0 \u3000x y"},
           Case{"\u00E9 ", "\u00E9 ", "\u00E9"},
           Case{" \u200B", "\u200B", " \u200B"},
           Case{"\v\f\r", "", ""},
           Case{"a\x80 ", "a\x80 ", "a\x80"},
       }) {
    EXPECT_EQ(trim_start(text), start_trimmed) << text;
    EXPECT_EQ(trim_end(text), end_trimmed) << text;
  }
}

}  // namespace
}  // namespace base
