#include "vlog_formatter/verify.hpp"

#include <gmock/gmock.h>

#include "vlog_formatter/format.hpp"

namespace vlog_formatter {
namespace {

using testing::HasSubstr;

std::string message(const Verified& verified) { return verified ? "ok" : verified.error().message; }

TEST(Equivalence, AcceptsWhatIsOnlyLayout) {
  for (const auto& [input, output] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"a=8 'h FF;", "a = 8'hFF;\n"},
           {"a /* x */ // y\nb", "a\n/* x */\n// y\r\nb"},
           {"/* x  \n\t y */", "  /* x\r\n      y */"},
           {"`define A x \\\n y", "`define A x \\\n      y"},
           {"a|->b", "a |-> b"},
       }) {
    EXPECT_EQ(message(verify_equivalence(input, output)), "ok") << input;
  }
}

TEST(Equivalence, NamesTheFirstDifference) {
  struct Case {
    std::string_view input, output, message;
  };
  for (const Case& next : std::initializer_list<Case>{
           {"a b", "a",
            "verification failed: the formatted output differs from the input at 1:3: expected `b`, found the end of "
            "the file"},
           {"a", "a\n a", "at 2:2: expected the end of the file, found `a`"},
           {"a b", "b a", "at 1:1: expected `a`, found `b`"},
           {"- -a", "--a", "expected `-`, found `--`"},
           {"a |-> b", "a | -> b", "expected `|->`, found `|`"},
           {"a #-# b", "a # -# b", "expected `#-#`, found `#`"},
           {"8'hFF", "8'hff", "expected `8'hFF`"},
           {"\"a\n b\"", "\"a\n  b\"", "expected `\"a…`"},
           {"`M(\"a\n b\")", "`M(\"a\n  b\")", "expected ``M(\"a…`"},
           {"`define A x  y", "`define A x y", "expected ``define A x  y`"},
           {"\"ééééééééééééééééééééééééééééééééééééééééé\"", "", "`\"ééééééééééééééééééééééééééééééééééééééé…`"},
           {"a /* x */", "/* x */ a", "expected `a`, found `/* x */`"},
           {"a /* x */ b", "a b /* x */",
            "verification failed: the comment at 1:3 would be moved, changed or lost; put it on a line of its own "
            "before "
            "the statement or item"},
           {"a b\n// x\nc d", "a b c\n// x\nd", "the comment at 2:1"},
           {"a b c d e", "a b c e d", "at 1:7: expected `d`, found `e`"},
           {"x begin <= y", "x end <= y", "at 1:3: expected `begin`, found `end`"},
           {"x begin <= y", "x begin < = y", "at 1:9: expected `<=`, found `<`"},
           {"// x\n// y", "// x // y", "the comment at 1:1"},
           {"/* x\n y */", "/* x\n\n y */", "the comment at 1:1"},
           {"/* x\n y z */", "/* x\n y  z */", "the comment at 1:1"},
           {"\"a", "", "verification failed: the input does not lex: 1:3: unterminated string literal"},
           {"a", "/*", "verification failed: the formatted output no longer parses: lex error: 1:3"},
       }) {
    EXPECT_THAT(message(verify_equivalence(next.input, next.output)), HasSubstr(next.message));
  }
}

// Names and numbers of every length up to past the longest that is compared word by word, each changed in one byte.
TEST(Equivalence, SeesAnyChangedByteOfAName) {
  for (std::size_t size = 1; size <= 20; ++size) {
    const std::string name = "n" + std::string(size - 1, '0');
    EXPECT_EQ(message(verify_equivalence("x " + name + " y", "x " + name + " y")), "ok") << name;
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = name;
      changed[at] = at == 0 ? 'm' : '1';
      EXPECT_THAT(message(verify_equivalence("x " + name + " y", "x " + changed + " y")),
                  HasSubstr("expected `" + name + "`, found `" + changed + "`"))
          << name << " at " << at;
    }
  }
}

// Strings either side of the size past which a token's size is kept in its list: a change in the last byte, or a byte
// more, is a difference, whether one, both or neither of the two is long.
TEST(Equivalence, SeesTheLastByteOfALongToken) {
  constexpr std::size_t Long = vlog_parser::Token::LongSize;
  for (const std::size_t size : {Long - 2, Long - 1, Long, Long + 1}) {
    const std::string text = '"' + std::string(size - 3, 'a') + "b\"";
    std::string changed = text;
    changed[size - 2] = 'c';
    const std::string longer = '"' + std::string(size - 2, 'a') + "b\"";
    EXPECT_EQ(message(verify_equivalence("x " + text + " y", "x " + text + " y")), "ok") << size;
    EXPECT_THAT(message(verify_equivalence("x " + text + " y", "x " + changed + " y")), HasSubstr("at 1:3")) << size;
    EXPECT_THAT(message(verify_equivalence("x " + text + " y", "x " + longer + " y")), HasSubstr("at 1:3")) << size;
  }
}

TEST(Convergence, NamesTheFirstChangedLine) {
  EXPECT_EQ(message(verify_convergence("a\nb\t\"\\\r\n", "a\nc\n")),
            R"(formatting is not idempotent; line 2 changed from "b\t\"\\\r" to "c")");
  EXPECT_EQ(message(verify_convergence("a", "a\nb")),
            R"(formatting is not idempotent; line 2 changed from <eof> to "b")");
  EXPECT_EQ(message(verify_convergence("ab", "a")), R"(formatting is not idempotent; line 1 changed from "ab" to "a")");
}

TEST(VerifyRendered, AnOutputMustParseAndBeStable) {
  const ParsedSource parsed = parse_once("`M\nwire a;").value();
  EXPECT_EQ(message(verify_rendered({}, parsed, "`M\nwire a;\n")), "ok");

  const Verified unstable = verify_rendered({}, parsed, "`M\nwire  a;\n");
  ASSERT_FALSE(unstable);
  EXPECT_EQ(unstable.error().kind, VerificationError::Kind::NotIdempotent);
  EXPECT_EQ(unstable.error().line, 2U);
  EXPECT_EQ(unstable.error().col, std::nullopt);

  // The same tokens, but on one line the macro is read as a type.
  const Verified unreadable = verify_rendered({}, parse_once("`M\nleaf u ();").value(), "`M leaf u ();\n");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, VerificationError::Kind::Parse);
}

// Each way into the whole formatting compares the output with the input's tokens, which a large input lexes again by
// then, and names the place that keeps a comment, though the input's tree is
// gone by the comparison.
TEST(FormatText, ARefusedCommentIsToldWhereToStand) {
  const auto refusals = [](std::string_view text) {
    const auto refusal = [](const auto& result) { return result ? std::string("ok") : result.error().to_string(); };
    return std::vector{refusal(format_text(text, {})), refusal(format_text_in_place(std::string(text), {})),
                       refusal(format_text_taken(std::string(text), {}))};
  };
  std::string many_wires;
  for (int wire = 0; wire < 40'000; ++wire) many_wires += "wire w;\n";
  for (const std::string_view after : {std::string_view(), std::string_view(many_wires)}) {
    EXPECT_THAT(refusals(std::string("class c extends /* c */ base;\nendclass\n") += after),
                testing::Each(std::string("verification failed: the comment at 1:17 would be moved, changed or lost; "
                                          "put it on a line of its own before the item that holds it, at 1:1")));
    EXPECT_THAT(
        refusals(std::string("module m;\n  initial begin\n    x = {4 /* c */ {a}};\n  end\nendmodule\n") += after),
        testing::Each(std::string("verification failed: the comment at 3:12 would be moved, changed or lost; put it "
                                  "on a line of its own before the statement that holds it, at 3:5")));
  }
}

}  // namespace
}  // namespace vlog_formatter
