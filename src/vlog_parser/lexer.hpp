// Text to tokens. Nothing is preprocessed: a directive line and a macro use are one token each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/arena.hpp"
#include "base/result.hpp"
#include "vlog_parser/token.hpp"

namespace vlog_parser {

// What tokens and trees point into. They share it, so either may outlive the other.
struct SourceText {
  std::string text;
  base::Arena side;  // the comments, and the few token texts that are no slice of `text`
};

struct TokenList {
  std::shared_ptr<const SourceText> source;
  std::vector<Token> tokens;  // the last, and only the last, is `Eof`

  std::string_view text() const { return source->text; }
  auto begin() const { return tokens.begin(); }
  auto end() const { return tokens.end(); }
  std::size_t size() const { return tokens.size(); }
  const Token& operator[](std::size_t index) const { return tokens[index]; }
};

struct LexError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  std::uint32_t token_start = 0;  // the offset where the failing token began

  // "{line}:{col}: {message}"
  std::string to_string() const;
};

// Takes any valid UTF-8 below 4 GiB, and keeps its own copy of it.
base::Result<TokenList, LexError> tokenize(std::string_view text);

}  // namespace vlog_parser
