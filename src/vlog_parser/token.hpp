#pragma once

#include <algorithm>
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
        word_(tag(kind, code) | (blank_before ? BlankBefore : 0U) | (commented ? Commented : 0U) |
              std::min(size, LongSize) << SizeShift) {}

  std::uint32_t start() const { return start_; }
  bool is_long() const { return word_ >= LongSize << SizeShift; }
  // Its size, when it is not long.
  std::uint32_t short_size() const { return word_ >> SizeShift; }

  TokenKind kind() const { return static_cast<TokenKind>(word_ & 0xFF); }
  Kw kw() const { return kind() == TokenKind::Keyword ? static_cast<Kw>(code()) : Kw::None; }
  Sym sym() const { return kind() == TokenKind::Symbol ? static_cast<Sym>(code()) : Sym::None; }
  // A blank line stands directly before it, after any comment.
  bool blank_before() const { return (word_ & BlankBefore) != 0; }
  // Its text is no slice of the source but one of `TokenList::side_texts`.
  bool side_text() const { return (word_ & SideText) != 0; }
  // It has a record in `TokenList::comments`.
  bool has_comments() const { return (word_ & Commented) != 0; }

  bool is(TokenKind other) const { return kind() == other; }
  // The same kind and code: for a keyword or a symbol, the same spelling.
  bool same_id(const Token& other) const { return id() == other.id(); }
  // The same kind and the same size, or both long: one comparison of the words without their flags and codes.
  bool same_kind_and_size(const Token& other) const { return ((word_ ^ other.word_) & KindAndSize) == 0; }
  // One comparison of the kind and the code together, for a word or symbol named in the code.
  bool is(Kw keyword) const {
    return keyword == Kw::None ? kind() != TokenKind::Keyword
                               : id() == tag(TokenKind::Keyword, std::to_underlying(keyword));
  }
  bool is(Sym symbol) const {
    return symbol == Sym::None ? kind() != TokenKind::Symbol
                               : id() == tag(TokenKind::Symbol, std::to_underlying(symbol));
  }
  // A macro use: an `Ident` that starts with a backtick.
  bool is_macro() const { return kind() == TokenKind::Ident && (code() & MacroMark) != 0; }
  bool has_macro_args() const { return kind() == TokenKind::Ident && (code() & MacroArgsMark) != 0; }
  RegionStep region_step() const {
    return kind() == TokenKind::Directive ? static_cast<RegionStep>(code()) : RegionStep::None;
  }

  // What the lexer learns after it has made the token.
  void set_side_text() { word_ |= SideText; }
  void set_commented() { word_ |= Commented; }
  void set_macro(bool with_args) { set_id(tag(TokenKind::Ident, MacroMark | (with_args ? MacroArgsMark : 0))); }
  void set_region_step(RegionStep step) { set_id(tag(TokenKind::Directive, std::to_underlying(step))); }

 private:
  static constexpr std::uint8_t MacroMark = 1;
  static constexpr std::uint8_t MacroArgsMark = 2;
  // The second word: the kind in its low byte, the code byte above it, three flags, and the size in the top 13 bits,
  // so that a new token's word is made whole and its size is one shift away.
  static constexpr std::uint32_t BlankBefore = 1U << 16;
  static constexpr std::uint32_t SideText = 1U << 17;
  static constexpr std::uint32_t Commented = 1U << 18;
  static constexpr int SizeShift = 19;
  static constexpr std::uint32_t KindAndSize = 0xFFU | LongSize << SizeShift;

  static constexpr std::uint32_t tag(TokenKind kind, std::uint8_t code) {
    return std::to_underlying(kind) | static_cast<std::uint32_t>(code) << 8;
  }
  // The kind and the code together.
  std::uint32_t id() const { return word_ & 0xFFFFU; }
  void set_id(std::uint32_t id) { word_ = (word_ & ~0xFFFFU) | id; }
  std::uint8_t code() const { return static_cast<std::uint8_t>(word_ >> 8); }

  std::uint32_t start_ = 0;
  std::uint32_t word_ = tag(TokenKind::Eof, 0);
};

static_assert(sizeof(Token) == 8);

}  // namespace vlog_parser
