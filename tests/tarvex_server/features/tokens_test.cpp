#include "tarvex_server/features/tokens.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/handlers/semantic_tokens.hpp"

namespace tarvex_server::features::tokens {
namespace {

using state::Document;
using testing::ElementsAre;
using testing::IsEmpty;

const vlog_semantic::workspace::WorkspaceIndex NoIndex;

constexpr const char* Types[] = {"namespace", "class", "type",    "enumMember", "parameter", "variable", "property",
                                 "function",  "macro", "keyword", "comment",    "string",    "number",   "decorator"};

std::vector<Absolute> decoded(const Answer& answer) {
  std::vector<Absolute> tokens;
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  for (std::size_t at = 0; at + 5 <= answer.size(); at += 5) {
    line += answer[at];
    start = answer[at] == 0 ? start + answer[at + 1] : answer[at + 1];
    tokens.push_back({line, start, answer[at + 2], answer[at + 3], answer[at + 4]});
  }
  return tokens;
}

// "text:type", with "+" for a declaration; the text read back from ASCII lines.
std::vector<std::string> shown(const std::string& text, const Answer& answer) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t feed = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, feed - from));
    from = feed + 1;
  }
  std::vector<std::string> out;
  for (const Absolute& token : decoded(answer)) {
    out.push_back(fmt::format("{}:{}{}", lines[token.line].substr(token.start, token.length), Types[token.type],
                              token.modifiers ? "+" : ""));
  }
  return out;
}

std::vector<std::string> painted(const std::string& text) {
  const Document document = Document::analysed(base::Path("/p/x.sv"), text, NoIndex);
  return shown(text, semantic_tokens(document));
}

TEST(TokensTest, ClassifiesByTheSemanticModel) {
  const std::string text =
      "module m #(parameter W = 1) (input logic a); // m\n"
      "  typedef enum {RED} c_t;\n"
      "  c_t c = RED;\n"
      "  assign c = $clog2(W) + `M(a) + \"s\";\n"
      "endmodule\n";
  EXPECT_THAT(
      painted(text),
      ElementsAre("module:keyword", "m:class+", "#:parameter", "parameter:keyword", "W:parameter+", "1:number",
                  "input:keyword", "logic:keyword", "a:variable+", "// m:comment", "typedef:keyword", "enum:keyword",
                  "RED:enumMember+", "c_t:type+", "c_t:type", "c:variable+", "RED:enumMember", "assign:keyword",
                  "c:variable", "$clog2:function", "W:parameter", "`M(a):macro", "\"s\":string", "endmodule:keyword"));
}

TEST(TokensTest, ColoursInstantiationsByTheirPlaceInTheTree) {
  EXPECT_THAT(painted("module t;\n m #(.W(8), .D(pkg::X)) u_m (.a(x), .*);\nendmodule\n"),
              ElementsAre("module:keyword", "t:class+", "m:class", "#:parameter", ".:parameter", "W:parameter",
                          "8:number", ".:parameter", "D:parameter", "pkg:namespace", "X:parameter", "u_m:function+",
                          ".:property", "a:property", "x:variable", ".:property", "*:property", "endmodule:keyword"));
  EXPECT_THAT(painted("module t; p::m u (x, y); endmodule\n"),
              ElementsAre("module:keyword", "t:class+", "p:namespace", "m:class", "u:function+", "x:variable",
                          "y:variable", "endmodule:keyword"));
  EXPECT_THAT(painted("class c #(type T = int) extends base #(.N(2)); endclass\n"),
              ElementsAre("class:keyword", "c:class+", "#:parameter", "type:keyword", "T:parameter+", "int:keyword",
                          "extends:keyword", "base:class", "#:parameter", ".:parameter", "N:parameter", "2:number",
                          "endclass:keyword"));
  EXPECT_THAT(painted("module t; m #(f(3)) u (); endmodule\n"),
              ElementsAre("module:keyword", "t:class+", "m:class", "#:parameter", "f:function", "3:number",
                          "u:function+", "endmodule:keyword"));
}

TEST(TokensTest, CommentsAreCutAtLineEnds) {
  EXPECT_THAT(painted("/* one\n\n three */ module m; endmodule\n"),
              ElementsAre("/* one:comment", " three */:comment", "module:keyword", "m:class+", "endmodule:keyword"));
  const std::string crlf = "module m; // note\r\nendmodule\r\n";
  const Document document = Document::analysed(base::Path("/p/x.sv"), crlf, NoIndex);
  const std::vector<Absolute> tokens = decoded(semantic_tokens(document));
  ASSERT_EQ(tokens.size(), 4U);
  EXPECT_EQ(tokens[2], (Absolute{0, 10, 7, 10, 0}));  // stops before the CR
}

TEST(TokensTest, RangesAreSlicesOfTheFullAnswer) {
  const std::string texts[] = {
      "module m (input a);\n  /* two\n lines */ wire w = a;\n  m2 #(.P(1)) u (.a(a));\nendmodule\n",
      "module m; string s = \"open\n",
      "package p; typedef int t; endpackage\nmodule n import p::*; #(W=1) (); t x; endmodule\n",
  };
  for (const std::string& text : texts) {
    const Document document = Document::analysed(base::Path("/p/x.sv"), text, NoIndex);
    const std::vector<Absolute> full = decoded(semantic_tokens(document));
    for (std::uint32_t first = 0; first < 6; ++first) {
      for (std::uint32_t last = first; last < 7; ++last) {
        for (const std::uint32_t column : {0U, 3U}) {
          const Range range{{first, column}, {last, 5}};
          EXPECT_EQ(decoded(range_answer(document, range)), within(full, range)) << text << first << "-" << last;
        }
      }
    }
    EXPECT_THAT(range_answer(document, {{1, 2}, {1, 2}}), IsEmpty());
  }
}

TEST(TokensTest, LargeBuffersArePaintedFromALexedWindow) {
  const auto lines_before = [](std::size_t bytes) {
    std::string lines;
    for (std::size_t line = 0; line < bytes / 100; ++line) lines += std::string(99, ' ') + "\n";
    return lines;
  };
  struct Case {
    std::string text;
    Range range;
    std::vector<std::string> expected;
  };
  // A comment opened 10,000 bytes before the window is seen; one opened 70,000 bytes before is not. Text that does
  // not lex is cut before the line its failing token began on; a comment left open there runs to the window's end.
  const std::string near = "/* opened" + lines_before(10'000);
  const std::string far = "/* opened" + lines_before(70'000);
  const auto line_of = [](const std::string& text) {
    return static_cast<std::uint32_t>(std::ranges::count(text, '\n'));
  };
  const Case cases[] = {
      {near + "still */ wire w;\n",
       {{line_of(near), 0}, {line_of(near) + 1, 0}},
       {"still */:comment", "wire:keyword", "w:variable"}},
      {far + "still */ wire w;\n",
       {{line_of(far), 0}, {line_of(far) + 1, 0}},
       {"still:variable", "wire:keyword", "w:variable"}},
      {"wire a;\nwire b;\nstring s = \"open\nwire c;\n",
       {{0, 0}, {4, 0}},
       {"wire:keyword", "a:variable", "wire:keyword", "b:variable"}},
      {"wire a;\nwire b; /* open\nwire c;\n",
       {{0, 0}, {3, 0}},
       {"wire:keyword", "a:variable", "/* open:comment", "wire c;:comment"}},
  };
  for (const Case& c : cases) {
    const Document document = Document::large_file(base::Path("/p/big.sv"), c.text);
    EXPECT_EQ(shown(c.text, range_answer(document, c.range)), c.expected);
  }
  const std::string huge(3'000'000, 'x');
  const large::Window window = large::window(huge, 0, static_cast<std::uint32_t>(huge.size()));
  ASSERT_TRUE(window.lexed);
  EXPECT_EQ(window.lexed->text().size(), large::MaxWindow);
}

TEST(TokenEditTest, KeepsTheEqualPrefixAndSuffix) {
  using handlers::token_edit;
  using handlers::TokenEdit;
  const std::vector<std::uint32_t> a{0, 0, 1, 1, 0, 0, 2, 1, 1, 0};
  const std::vector<std::uint32_t> ab{0, 0, 1, 1, 0, 0, 2, 1, 1, 0, 1, 0, 3, 2, 0};
  const std::vector<std::uint32_t> middle{0, 0, 1, 1, 0, 0, 2, 9, 1, 0, 1, 0, 3, 2, 0};
  EXPECT_EQ(token_edit(a, a), std::nullopt);
  EXPECT_EQ(token_edit(a, ab), (TokenEdit{10, 0, {1, 0, 3, 2, 0}}));
  EXPECT_EQ(token_edit(ab, a), (TokenEdit{10, 5, {}}));
  EXPECT_EQ(token_edit(ab, middle), (TokenEdit{5, 5, {0, 2, 9, 1, 0}}));
  EXPECT_EQ(token_edit({}, a), (TokenEdit{0, 0, a}));
}

}  // namespace
}  // namespace tarvex_server::features::tokens
