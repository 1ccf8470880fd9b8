#include "tarvex_server/state/port_grace.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tarvex_server/state/document.hpp"

namespace tarvex_server::state {
namespace {

using namespace port_grace;

// The entry around the edit at the marker `|` (which is taken out), given the list's opening bracket `(` at the
// n-th `(` of the text.
std::string entry_around(std::string text, std::size_t open_count) {
  const std::size_t marker = text.find('|');
  text.erase(marker, 1);
  const Document document = Document::analysed(std::nullopt, text, WorkspaceIndex());
  const auto& tokens = document.tokens;
  std::size_t open = 0, seen = 0;
  for (; open < tokens.size(); ++open) {
    if (tokens.text(tokens[open]) == "(" && ++seen == open_count) break;
  }
  const std::size_t caret = first_token_from(tokens.tokens, static_cast<std::uint32_t>(marker));
  const EntryStart start = entry_start(tokens, open, caret);
  const std::uint32_t end =
      std::max(start.start, entry_end(tokens, caret, start.depth, static_cast<std::uint32_t>(marker)));
  return text.substr(start.start, end - start.start);
}

TEST(PortGrace, TheEntryBeingTyped) {
  EXPECT_EQ(entry_around("m u (.a(x), .b(y|), .c(z));", 1), ", .b(y)");
  EXPECT_EQ(entry_around("m u (.a(x), .b(bus[3|:0]), .c(z));", 1), ", .b(bus[3:0])");
  // The next connection's dot ends the entry.
  EXPECT_EQ(entry_around("m u (\n  .a(x),\n  .b(y|)\n  .c(z));", 1), ".b(y)\n  ");
  EXPECT_EQ(entry_around("m u (\n  .a(x),\n  .b(y|\n);", 1), ".b(y");
  EXPECT_EQ(entry_around("m u (.a(x|", 1), ".a(x");
}

TEST(PortGrace, DeclarationsGetNoGrace) {
  for (const char* text : {"module m (input a);", "interface i (input a);", "x; program p (input a);"}) {
    const Document document = Document::analysed(std::nullopt, text, WorkspaceIndex());
    const auto& tokens = document.tokens;
    const std::size_t open =
        std::ranges::find(tokens, vlog_parser::Sym::LParen, &vlog_parser::Token::sym) - tokens.begin();
    EXPECT_TRUE(in_a_declaration_header(std::span(tokens).first(open))) << text;
  }
  const Document instance = Document::analysed(std::nullopt, "module m; child u (.a(x));", WorkspaceIndex());
  const auto& tokens = instance.tokens.tokens;
  const std::size_t open =
      std::ranges::find(tokens, vlog_parser::Sym::LParen, &vlog_parser::Token::sym) - tokens.begin();
  EXPECT_FALSE(in_a_declaration_header(std::span(tokens).first(open)));
}

TEST(PortGrace, HoldsEndAfterTheDelayOrWhenAnotherDocumentIsEdited) {
  PortGrace grace;
  const Clock::time_point start{};
  grace.edited("a", 5, start);
  grace.find("a")->entry = std::pair(1u, 9u);
  grace.edited("a", 7, start + std::chrono::milliseconds(300));  // a new edit starts the hold again
  grace.find("a")->entry = std::pair(1u, 9u);
  EXPECT_TRUE(grace.take_due(start + std::chrono::milliseconds(700)).empty());
  EXPECT_EQ(grace.next_due(), start + std::chrono::milliseconds(800));
  EXPECT_EQ(grace.take_due(start + std::chrono::milliseconds(800)), std::vector<std::string>{"a"});

  grace.edited("a", 5, start);
  grace.find("a")->entry = std::pair(1u, 9u);
  grace.edited("b", 2, start);
  EXPECT_EQ(grace.take_due(start), std::vector<std::string>{"a"});  // stale: due at once
  grace.edited("b", std::nullopt, start);
  EXPECT_EQ(grace.find("b"), nullptr);
}

}  // namespace
}  // namespace tarvex_server::state
