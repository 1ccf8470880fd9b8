// The bracket table against a plain count from each opener onwards.
#include "vlog_parser/parser/brackets.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser/token_classes.hpp"

namespace vlog_parser::parser {
namespace {

int bracket_shape(const Token& token) {
  if (is_any(token, Sym::LParen, Sym::RParen)) return 0;
  return is_any(token, Sym::LBracket, Sym::RBracket) ? 1 : 2;
}

// Counts forward from the opener until it is closed: quadratic, and plainly right.
std::size_t counted_closer(std::span<const Token> tokens, std::size_t opener, bool any_shape) {
  int depth = 0;
  for (std::size_t index = opener; index + 1 < tokens.size(); ++index) {
    const Token& token = tokens[index];
    if (!any_shape &&
        (!(opens_bracket(token) || closes_bracket(token)) || bracket_shape(token) != bracket_shape(tokens[opener]))) {
      continue;
    }
    depth += opens_bracket(token) - closes_bracket(token);
    if (depth == 0) return index;
  }
  return tokens.size() - 1;
}

void expect_counted_pairs(const std::string& text) {
  const TokenList list = tokenize(text).value();
  const std::span<const Token> tokens(list.tokens);
  Brackets brackets(tokens);
  // Asked backwards as well as forwards, since the table guesses the next question from the last.
  std::vector<std::size_t> order(tokens.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
  for (int round = 0; round < 2; ++round) {
    for (const std::size_t index : order) {
      const Token& token = tokens[index];
      const std::size_t same = opens_bracket(token) ? counted_closer(tokens, index, false) : tokens.size() - 1;
      const std::size_t any = opens_bracket(token) ? counted_closer(tokens, index, true) : tokens.size() - 1;
      ASSERT_EQ(&brackets.closer_of(token) - tokens.data(), same) << "closer of token " << index << " in " << text;
      ASSERT_EQ(&brackets.any_closer_of(token) - tokens.data(), any)
          << "any closer of token " << index << " in " << text;
    }
    std::ranges::reverse(order);
  }
}

TEST(Brackets, PairEachOpenerAsCountingFromItWould) {
  for (const std::string text : {
           "a",
           "( [ ) ]",
           "( [ )",
           "( ( ] )",
           "( ( ] ) )",
           "( ] ) ) (",
           "'{ a, { b } } ( c [ 1 : 0 ] )",
           "] ) } ( [ {",
           "( [ '{ ) ] }",
           "( [ ( ] ) [ ) ]",
       }) {
    expect_counted_pairs(text);
  }
}

TEST(Brackets, PairRandomRunsOfEveryShapeAsCountingWould) {
  static constexpr std::string_view Pieces[] = {"(", ")", "[", "]", "{", "}", "'{", "a", ";"};
  std::mt19937 random(31);
  for (int run = 0; run < 300; ++run) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int piece = 0; piece < length; ++piece) {
      // Mostly nested, as real text is, with strays now and then.
      text += Pieces[random() % std::size(Pieces)];
      text += ' ';
    }
    expect_counted_pairs(text);
  }
}

}  // namespace
}  // namespace vlog_parser::parser
