// Items that are too deep or too long for the stack of whoever walks the tree.
#include <string>

#include <gmock/gmock.h>

#include "vlog_parser/parser.hpp"

namespace vlog_parser {
namespace {

using testing::HasSubstr;

std::string repeated(std::string_view piece, int count) {
  std::string text;
  while (count-- > 0) text += piece;
  return text;
}

constexpr int Endless = 20'000;

TEST(ItemLimits, DeepItemsAreRefused) {
  for (const std::string_view opener : {"if (A) ", "if (A) ; else ", "class c; ", "generate "}) {
    const std::string text = "module m; " + repeated(opener, Endless);
    EXPECT_THAT(parse_source(text).error().message(), HasSubstr("nesting too deep (limit 64)")) << opener;
    EXPECT_FALSE(parse_source_tolerant(text).diagnostics.empty()) << opener;
  }
}

TEST(ItemLimits, RunawayConstraintsAndSelectionsAreKeptAsText) {
  const auto constraint = [](const std::string& body) { return "constraint c { " + body + "a; }"; };
  const auto selection = [](const std::string& bin) {
    return "covergroup g; cross a, b { bins x = " + bin + "; } endgroup";
  };
  for (const std::string& text : {
           constraint(repeated("a -> ", Endless)),
           constraint(repeated("a <-> ", Endless)),
           selection(repeated("!", Endless) + "a"),
           selection(repeated("(", Endless) + "a" + repeated(")", Endless)),
           selection(repeated("a && ", Endless) + "a"),
           selection(repeated("(", 20) + "a" + repeated(repeated(" && a", 1000) + ")", 20)),
       }) {
    EXPECT_TRUE(parse_source(text).value().items.front().is<ast::Verbatim>()) << text.substr(0, 80);
  }
}

TEST(ItemLimits, ChainsEndWithTheirConstruct) {
  const std::string text = "constraint c { " + repeated("foreach (a.b[i]) x <-> y; ", 2000) + "}" +
                           "covergroup g; cross a, b { " + repeated("bins x = a && b; ", 2000) + "} endgroup";
  const ast::SourceFile file = parse_source(text).value();
  EXPECT_TRUE(file.items[0].is<ast::ConstraintDecl>());
  EXPECT_TRUE(file.items[1].is<ast::CovergroupDecl>());
}

}  // namespace
}  // namespace vlog_parser
