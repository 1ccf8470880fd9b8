// Text to tokens. Nothing is preprocessed: a directive line and a macro use are one token each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/arena.hpp"
#include "base/result.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/token.hpp"
#include "vlog_parser/token_store.hpp"

namespace vlog_parser {

// What tokens and trees point into. They share it, so either may outlive the other.
struct SourceText {
  explicit SourceText(std::string copy) : owned(std::move(copy)), text(owned) {}
  // Refers to `kept` instead of copying it: it must stay as it is until every list and tree made from it is gone.
  explicit SourceText(const std::string* kept) : text(*kept) {}
  // `text` may point into `owned`.
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  const std::string owned;      // empty when the text is kept elsewhere
  const std::string_view text;  // a NUL follows its last byte, as a `std::string`'s does
  base::Arena side;             // the comments, and the few token texts that are no slice of `text`
};

// The text of a token that is no slice of the source, in the source's side storage.
struct SideText {
  std::uint32_t start = 0;  // where its token starts
  std::string_view text;
};

// The size of a token of `Token::LongSize` bytes or more.
struct LongToken {
  std::uint32_t start = 0;  // where the token starts
  std::uint32_t size = 0;
};

struct TokenList {
  static constexpr unsigned CommentStretchBits = 8;

  std::shared_ptr<const SourceText> source;
  TokenStore tokens;                    // the last, and only the last, is `Eof`
  std::vector<TokenComments> comments;  // of the tokens that have any, in their order
  // For each stretch of 2^`CommentStretchBits` bytes of the text, the first of `comments` whose token starts in it or
  // later; then the size of `comments`. A token's record is sought only among those of its stretch.
  std::vector<std::uint32_t> comment_stretches;
  std::vector<std::uint32_t> line_starts;  // 0, then the offset after each line feed
  std::vector<SideText> side_texts;        // in the order of their tokens
  std::vector<LongToken> long_tokens;      // in the order of their tokens

  std::string_view text() const { return source->text; }
  // The source of a token of this list, except that a number has lost its inner blanks: `8 'h FF` reads `8'hFF`.
  // Inlined, since the parser and the output check ask it of nearly every token.
  [[gnu::always_inline]] std::string_view text(const Token& token) const {
    if (token.side_text()) [[unlikely]] {
      return side_text(token);
    }
    return {source->text.data() + token.start(), size_of(token)};
  }
  // The size, end and range of a token of this list.
  [[gnu::always_inline]] std::uint32_t size_of(const Token& token) const {
    const std::uint32_t size = token.short_size();
    if (size == Token::LongSize) [[unlikely]] {
      return long_size(token);
    }
    return size;
  }
  std::uint32_t end_of(const Token& token) const { return token.start() + size_of(token); }
  TextRange range_of(const Token& token) const { return {token.start(), end_of(token)}; }
  auto begin() const { return tokens.begin(); }
  auto end() const { return tokens.end(); }
  std::size_t size() const { return tokens.size(); }
  const Token& operator[](std::size_t index) const { return tokens[index]; }

  // The comments before a token of this list that do not trail the previous token.
  Comments leading(const Token& token) const { return token.has_comments() ? comments_of(token).leading : Comments{}; }
  // The comment after it on its line.
  const Comment* trailing(const Token& token) const {
    return token.has_comments() ? comments_of(token).trailing : nullptr;
  }
  // Where a token of this list starts, or any offset of its text.
  LineCol line_col(const Token& token) const { return line_col(token.start()); }
  std::uint32_t line(const Token& token) const { return line_col(token).line; }
  LineCol line_col(std::uint32_t offset) const;
  // Whether a line ends between two offsets of its text, or between the starts of two of its tokens; cheaper than
  // comparing their lines when they are near.
  bool breaks_line(std::uint32_t from, std::uint32_t to) const { return text().substr(from, to - from).contains('\n'); }
  bool breaks_line(const Token& first, const Token& later) const { return breaks_line(first.start(), later.start()); }

 private:
  std::string_view side_text(const Token& token) const;
  // Out of the way of the short tokens' path, which stays a leaf.
  [[gnu::cold, gnu::noinline]] std::uint32_t long_size(const Token& token) const;
  const TokenComments& comments_of(const Token& token) const;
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
// The same, with its tokens in `room` if that holds as many as a text of this size usually has.
base::Result<TokenList, LexError> tokenize(std::string_view text, base::Room room);
// The same without a copy: `text` must stay as it is until the list and every tree parsed from it are gone.
base::Result<TokenList, LexError> tokenize_in_place(const std::string& text, base::Room room);
// Room for the tokens of any text of `text_size` bytes, which has at most one token in each byte: a dense text then
// never copies its list to grow it, and the room it leaves untouched costs address space but no memory.
base::Room room_for_tokens(std::size_t text_size);

}  // namespace vlog_parser
