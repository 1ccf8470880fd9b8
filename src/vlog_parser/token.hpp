#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/thin_span.hpp"
#include "vlog_parser/span.hpp"
#include "vlog_parser/vocabulary.hpp"

namespace vlog_parser {

// One comment with its markers, or several that trail one token, joined by single spaces.
struct Comment {
  std::string_view text;
  TextRange range;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  bool blank_before = false;  // never set on a trailing comment
};

using Comments = base::ThinSpan<Comment>;

enum class TokenKind : std::uint8_t {
  Ident,  // also an escaped identifier, and a macro use with its arguments
  SystemIdent,
  Keyword,
  Number,
  String,
  Directive,  // the whole line, with its continuations
  Attribute,  // the whole `(* ... *)`
  Symbol,
  Eof,
};

// What a directive does to a conditional region: `ifdef and `ifndef open one, `elsif and `else continue it,
// `endif closes it. `None` for every other token.
enum class RegionStep : std::uint8_t { None, Opens, Continues, Closes };

struct TokenComments {
  Comments leading;
  const Comment* trailing = nullptr;
  std::uint32_t start = 0;  // where its token starts
};

// A token is small, since a generated file has one in every three bytes: its text is a slice of the source that
// `TokenList::text` gives, its line and column come from the list's line starts, its comments from the list's records,
// which few tokens have. It holds where it starts and its size, unless it is long: a token of `LongSize` bytes or more
// (a directive with its continuations, an attribute, a long string, a macro use with its arguments) has its size in
// its list, so its end and range come from there (`TokenList::end_of`, `range_of`). A keyword's id, a symbol's, a
// directive's region step and a macro use's two marks share one code byte, since no token needs two of them.
class Token {
 public:
  static constexpr std::uint32_t LongSize = (1U << 13) - 1;

  Token() = default;
  Token(TokenKind kind, std::uint32_t start, std::uint32_t size, std::uint8_t code, bool blank_before, bool commented)
      : start_(start),
        size_(size < LongSize ? size : LongSize),
        blank_before_(blank_before),
        side_text_(false),
        commented_(commented),
        tag_(tag(kind, code)) {}

  std::uint32_t start() const { return start_; }
  bool is_long() const { return size_ == LongSize; }
  // Its size, when it is not long.
  std::uint32_t short_size() const { return size_; }

  TokenKind kind() const { return static_cast<TokenKind>(tag_ & 0xFF); }
  Kw kw() const { return kind() == TokenKind::Keyword ? static_cast<Kw>(code()) : Kw::None; }
  Sym sym() const { return kind() == TokenKind::Symbol ? static_cast<Sym>(code()) : Sym::None; }
  // A blank line stands directly before it, after any comment.
  bool blank_before() const { return blank_before_; }
  // Its text is no slice of the source but one of `TokenList::side_texts`.
  bool side_text() const { return side_text_; }
  // It has a record in `TokenList::comments`.
  bool has_comments() const { return commented_; }

  bool is(TokenKind other) const { return kind() == other; }
  // The same kind and code: for a keyword or a symbol, the same spelling.
  bool same_id(const Token& other) const { return tag_ == other.tag_; }
  // One comparison of the kind and the code together, for a word or symbol named in the code.
  bool is(Kw keyword) const {
    return keyword == Kw::None ? kind() != TokenKind::Keyword
                               : tag_ == tag(TokenKind::Keyword, std::to_underlying(keyword));
  }
  bool is(Sym symbol) const {
    return symbol == Sym::None ? kind() != TokenKind::Symbol
                               : tag_ == tag(TokenKind::Symbol, std::to_underlying(symbol));
  }
  // A macro use: an `Ident` that starts with a backtick.
  bool is_macro() const { return kind() == TokenKind::Ident && (code() & MacroMark) != 0; }
  bool has_macro_args() const { return kind() == TokenKind::Ident && (code() & MacroArgsMark) != 0; }
  RegionStep region_step() const {
    return kind() == TokenKind::Directive ? static_cast<RegionStep>(code()) : RegionStep::None;
  }

  // What the lexer learns after it has made the token.
  void set_side_text() { side_text_ = true; }
  void set_commented() { commented_ = true; }
  void set_macro(bool with_args) { tag_ = tag(TokenKind::Ident, MacroMark | (with_args ? MacroArgsMark : 0)); }
  void set_region_step(RegionStep step) { tag_ = tag(TokenKind::Directive, std::to_underlying(step)); }

 private:
  static constexpr std::uint8_t MacroMark = 1;
  static constexpr std::uint8_t MacroArgsMark = 2;

  static constexpr std::uint16_t tag(TokenKind kind, std::uint8_t code) {
    return static_cast<std::uint16_t>(std::to_underlying(kind) | code << 8);
  }
  std::uint8_t code() const { return static_cast<std::uint8_t>(tag_ >> 8); }

  std::uint32_t start_ = 0;
  // With every bit of the half word named, a new token's size and flags are written whole.
  std::uint16_t size_ : 13 = 0;
  std::uint16_t blank_before_ : 1 = 0;
  std::uint16_t side_text_ : 1 = 0;
  std::uint16_t commented_ : 1 = 0;
  std::uint16_t tag_ = tag(TokenKind::Eof, 0);  // the kind, and the code byte above it
};

static_assert(sizeof(Token) == 8);

}  // namespace vlog_parser
