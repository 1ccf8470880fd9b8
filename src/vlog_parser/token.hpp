#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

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

struct TokenComments {
  Comments leading;
  const Comment* trailing = nullptr;
};

// A token is small, since a generated file has one in every three bytes: its line and column come from the
// `TokenList`'s line starts, its comments from the list's records.
struct Token {
  const char* text_data = nullptr;
  TextRange range;
  std::uint32_t comments = 0;  // 1 + the index of its record in `TokenList::comments`; 0 when there are none
  TokenKind kind = TokenKind::Eof;
  Kw kw = Kw::None;
  Sym sym = Sym::None;
  bool blank_before : 1 = false;  // a blank line stands directly before it, after any comment
  // `text_data` is no slice of the source but a text of the side storage, after its size.
  bool side_text : 1 = false;

  // The source of `range`, except that a number has lost its inner blanks: `8 'h FF` reads `8'hFF`.
  std::string_view text() const { return {text_data, side_text ? side_text_size() : range.size()}; }
  bool has_comments() const { return comments != 0; }

  bool is(TokenKind other) const { return kind == other; }
  bool is(Kw keyword) const { return kw == keyword; }
  bool is(Sym symbol) const { return sym == symbol; }
  bool is_macro() const { return kind == TokenKind::Ident && *text_data == '`'; }
  bool has_macro_args() const { return is_macro() && text().contains('('); }

 private:
  std::uint32_t side_text_size() const {
    std::uint32_t size = 0;
    std::memcpy(&size, text_data - sizeof size, sizeof size);
    return size;
  }
};

static_assert(sizeof(Token) == 24);

}  // namespace vlog_parser
