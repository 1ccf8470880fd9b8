// Proves that an edited file lost, duplicated or reordered nothing its edits did not mean to touch: every
// comment and attribute survives as often as the edits account for, and the new text is, piece by piece, the
// untouched old pieces with the edits' pieces in their places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/token.hpp"
#include "vlog_refactor/edit.hpp"

namespace vlog_refactor::check::ledger {

struct Piece {
  enum class Kind { Token, Comment } kind = Kind::Token;
  vlog_parser::TokenKind token = vlog_parser::TokenKind::Eof;
  std::string text;

  std::string shown() const;
  friend bool operator==(const Piece&, const Piece&) = default;
};

using Pieces = std::vector<std::pair<TextRange, Piece>>;

// The key pieces are counted by: "comment" or "attribute", and the text.
struct Kept {
  std::string kind;
  std::string text;

  friend auto operator<=>(const Kept&, const Kept&) = default;
};

using Counts = std::map<Kept, std::size_t>;

// Written by the port refactorings for a connection they cannot fill; it may be written more often than deleted, and
// deleted with the parentheses it stands alone in, it is no comment of the user's.
inline constexpr std::string_view Placeholder = "/* TODO: connect */";

std::optional<Pieces> pieces(std::string_view text);
// Of a text lexed already.
Pieces pieces(const vlog_parser::TokenList& tokens);

struct Split {
  Pieces before, after;
  std::vector<Pieces> written;  // one per edit, relative to its own text

  static base::Result<Split> read(std::string_view old_text, std::string_view new_text, std::span<const TextEdit> edits,
                                  std::string_view file, std::string_view operation);
  // The same from the tokens of both texts, none for a text that does not lex.
  static base::Result<Split> read(const vlog_parser::TokenList* old_tokens, const vlog_parser::TokenList* new_tokens,
                                  std::span<const TextEdit> edits, std::string_view file, std::string_view operation);
};

struct Ledger {
  Counts before, after, deleted, carried, written;

  static Ledger of(const Split& split, std::span<const TextEdit> edits, std::uint32_t moved_start,
                   std::uint32_t moved_end);
  base::Result<void> check(std::string_view file, std::string_view operation, const Counts& arriving) const;
};

base::Result<void> positions_match(const Split& split, std::span<const TextEdit> edits, std::string_view file,
                                   std::string_view operation);
base::Result<void> pieces_match(const Split& split, std::span<const TextEdit> edits, std::string_view file,
                                std::string_view operation);

// "never", "once", "twice", "3 times"
std::string times(std::size_t count);
// "`a`, `b` and `c`"; "no files" for none.
std::string and_list(std::span<const std::string> names);

// The key of a comment or attribute piece; none for other tokens.
std::optional<Kept> kept_of(const Piece& piece);

}  // namespace vlog_refactor::check::ledger
