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

// What a directive does to a conditional region: `ifdef and `ifndef open one, `elsif and `else continue it,
// `endif closes it. `None` for every other token.
enum class RegionStep : std::uint8_t { None, Opens, Continues, Closes };

struct TokenComments {
  Comments leading;
  const Comment* trailing = nullptr;
  std::uint32_t start = 0;  // where its token starts
};

// A token is small, since a generated file has one in every three bytes: its text is a slice of the source that
// `TokenList::text` gives from its range, its line and column come from the list's line starts, its comments from the
// list's records, which few tokens have.
struct Token {
  TextRange range;
  TokenKind kind = TokenKind::Eof;
  Kw kw = Kw::None;
  Sym sym = Sym::None;
  bool blank_before : 1 = false;  // a blank line stands directly before it, after any comment
  // Its text is no slice of the source but one of `TokenList::side_texts`.
  bool side_text : 1 = false;
  bool macro : 1 = false;       // a macro use: an `Ident` that starts with a backtick
  bool macro_args : 1 = false;  // a macro use with its arguments
  std::uint8_t region : 2 = 0;  // a `RegionStep`
  bool commented : 1 = false;   // it has a record in `TokenList::comments`
  // With every bit of the byte named, a new token's flags are written whole, not read from its room and merged.
  bool unused : 1 = false;

  bool has_comments() const { return commented; }

  bool is(TokenKind other) const { return kind == other; }
  bool is(Kw keyword) const { return kw == keyword; }
  bool is(Sym symbol) const { return sym == symbol; }
  bool is_macro() const { return macro; }
  bool has_macro_args() const { return macro_args; }
  RegionStep region_step() const { return static_cast<RegionStep>(region); }
};

static_assert(sizeof(Token) == 12);

}  // namespace vlog_parser
