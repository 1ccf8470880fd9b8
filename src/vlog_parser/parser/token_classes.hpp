// The sets of tokens that several readers ask about. A test that looks past its token relies on the token list:
// every token but `Eof` has a next one.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "vlog_parser/lexer.hpp"

namespace vlog_parser::parser {

// Whether the token is any of these keywords, symbols or kinds. A list of symbols or of keywords reads the token's kind
// once, and then only its code: a token of another kind is only `Sym::None` or `Kw::None`.
template <class... Ids>
bool is_any(const Token& token, Ids... ids) {
  if constexpr (sizeof...(Ids) > 1 && (std::is_same_v<Ids, Sym> && ...)) {
    if (!token.is(TokenKind::Symbol)) return ((ids == Sym::None) || ...);
    const Sym symbol = token.sym();
    return ((symbol == ids) || ...);
  } else if constexpr (sizeof...(Ids) > 1 && (std::is_same_v<Ids, Kw> && ...)) {
    if (!token.is(TokenKind::Keyword)) return ((ids == Kw::None) || ...);
    const Kw keyword = token.kw();
    return ((keyword == ids) || ...);
  } else {
    return (token.is(ids) || ...);
  }
}

// An identifier with this text: a word that has a meaning only in one place.
inline bool is_word(const TokenList& tokens, const Token& token, std::string_view word) {
  return token.is(TokenKind::Ident) && tokens.text(token) == word;
}

// `Eof` is followed by itself.
inline const Token& next_of(const Token& token) { return token.is(TokenKind::Eof) ? token : (&token)[1]; }

inline const Token& past_attributes(const Token& token) {
  const Token* next = &token;
  while (next->is(TokenKind::Attribute)) ++next;
  return *next;
}

// Nothing stands between it and the next token, as between the halves of `|->` and `:=`. Asked of symbols, which are
// never long, so the token's own size tells where it ends.
inline bool touches_next(const Token& token) {
  base::ensure(!token.is_long(), "a long token's end is in its list");
  return token.start() + token.short_size() == next_of(token).start();
}

inline bool opens_bracket(const Token& token) {
  return is_any(token, Sym::LParen, Sym::LBracket, Sym::LBrace, Sym::TickBrace);
}
inline bool closes_bracket(const Token& token) { return is_any(token, Sym::RParen, Sym::RBracket, Sym::RBrace); }

inline bool is_builtin_type(const Token& token) {
  using enum Kw;
  return is_any(token, Reg, Bit, Int, Byte, Time, Real, Void, Logic, Event, String, Longint, Integer, Chandle, Shortint,
                Realtime, Shortreal);
}
inline bool is_aggregate_type(const Token& token) { return is_any(token, Kw::Enum, Kw::Struct, Kw::Union); }
inline bool is_signing(const Token& token) { return is_any(token, Kw::Signed, Kw::Unsigned); }

inline bool is_net_type(const Token& token) {
  using enum Kw;
  return is_any(token, Tri, Wor, Wire, Tri0, Tri1, Wand, Uwire, Trireg, Supply0, Supply1);
}

// What may stand before a declaration or a class member.
inline bool is_qualifier(const Token& token) {
  using enum Kw;
  return is_any(token, Var, Pure, Rand, Local, Randc, Const, Extern, Static, Virtual, Protected, Automatic);
}

inline bool is_lifetime(const Token& token) { return is_any(token, Kw::Static, Kw::Automatic); }
inline bool is_direction(const Token& token) { return is_any(token, Kw::Input, Kw::Output, Kw::Inout, Kw::Ref); }
inline bool is_edge(const Token& token) { return is_any(token, Kw::Posedge, Kw::Negedge, Kw::Edge); }
inline bool is_join(const Token& token) { return is_any(token, Kw::Join, Kw::JoinAny, Kw::JoinNone); }
inline bool is_case_keyword(const Token& token) { return is_any(token, Kw::Case, Kw::Casex, Kw::Casez); }
// What may stand before `if` and `case`.
inline bool is_branch_qualifier(const Token& token) { return is_any(token, Kw::Unique, Kw::Unique0, Kw::Priority); }

// Takes a token that has one before it: `disable fork` and `wait fork` open nothing.
inline bool opens_block(const Token& token) {
  if (token.is(Kw::Fork)) return !is_any((&token)[-1], Kw::Disable, Kw::Wait);
  return is_any(token, Kw::Begin, Kw::Randcase) || is_case_keyword(token);
}
inline bool closes_block(const Token& token) { return is_any(token, Kw::End, Kw::Endcase) || is_join(token); }

// `=` and the compound operators, but not `<=`.
inline bool is_blocking_assign_op(const Token& token) {
  using enum Sym;
  return is_any(token, Eq, PlusEq, MinusEq, StarEq, SlashEq, PercentEq, AmpEq, PipeEq, CaretEq, ShlEq, ShrEq, AShlEq,
                AShrEq);
}
inline bool is_assign_op(const Token& token) { return token.is(Sym::LessEq) || is_blocking_assign_op(token); }

// A keyword that ends or begins something so large that recovery never skips it.
bool is_sync_stop(const Token& token);

inline RegionStep region_step(const Token& token) { return token.region_step(); }
inline bool opens_conditional(const Token& token) { return region_step(token) == RegionStep::Opens; }
inline bool closes_conditional(const Token& token) { return region_step(token) == RegionStep::Closes; }
inline bool is_conditional(const Token& token) { return region_step(token) != RegionStep::None; }

}  // namespace vlog_parser::parser
