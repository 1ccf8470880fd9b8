#pragma once

#include <cstdint>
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

struct Token {
  const char* text_data = nullptr;
  const TokenComments* comments = nullptr;  // null when there are none
  TextRange range;
  std::uint32_t line = 0;  // 1-based
  std::uint32_t col = 0;   // 1-based, in bytes
  std::uint32_t text_size = 0;
  TokenKind kind = TokenKind::Eof;
  Kw kw = Kw::None;
  Sym sym = Sym::None;
  bool blank_before = false;  // a blank line stands directly before it, after any comment

  // The source of `range`, except that a number has lost its inner blanks: `8 'h FF` reads `8'hFF`.
  std::string_view text() const { return {text_data, text_size}; }
  // The comments before it that do not trail the previous token.
  Comments leading() const { return comments ? comments->leading : Comments{}; }
  // The comment after it on its line.
  const Comment* trailing() const { return comments ? comments->trailing : nullptr; }

  bool is(TokenKind other) const { return kind == other; }
  bool is(Kw keyword) const { return kw == keyword; }
  bool is(Sym symbol) const { return sym == symbol; }
  bool is_macro() const { return kind == TokenKind::Ident && *text_data == '`'; }
  bool has_macro_args() const { return is_macro() && text().contains('('); }
};

}  // namespace vlog_parser
