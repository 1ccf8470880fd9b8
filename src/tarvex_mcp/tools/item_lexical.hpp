// The token-level rules of an item edit: the code around the edited stretch lexes as before, and the stretch keeps
// its format-off fence markers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace tarvex_mcp::tools::item::lexical {

// A token, or one of the comments that travel with it.
struct Element {
  std::string_view text;
  vlog_parser::TextRange range;
  std::uint32_t line = 0;  // 1-based
  bool comment = false;
  vlog_parser::TokenKind kind = vlog_parser::TokenKind::Eof;  // of a token

  // "the token `assign` at line 3", with at most 24 characters of the text.
  std::string describe() const;
  friend bool operator==(const Element& a, const Element& b) {
    return a.range == b.range && a.comment == b.comment && a.kind == b.kind && a.text == b.text;
  }
};

// Each token's leading comments, the token and its trailing comment, in order; the end-of-file token is left out.
std::vector<Element> elements(const vlog_parser::TokenList& tokens);

struct Sides {
  std::vector<Element> before;
  std::vector<Element> after;        // shifted
  std::optional<Element> straddler;  // starts inside [start, end) and ends past it; the sorting stopped there
};

Sides sides(const std::vector<Element>& elements, std::uint32_t start, std::uint32_t end, std::int64_t shift);

// Why the edited text would lex differently outside [start, end) of the old text, or nothing.
std::optional<std::string> outside_lexes_alike(const vlog_parser::TokenList& old_tokens,
                                               const vlog_parser::TokenList& new_tokens, std::uint32_t start,
                                               std::uint32_t end, std::uint32_t new_end);

// Why the stretch would gain or lose a fence marker, or nothing.
std::optional<std::string> same_fences(const vlog_parser::TokenList& old_tokens,
                                       const vlog_parser::TokenList& new_tokens, std::uint32_t start, std::uint32_t end,
                                       std::uint32_t new_end);

// Shifted by the length change, the largest 32-bit offset when it does not fit.
std::uint32_t shifted(std::uint32_t offset, std::int64_t shift);

}  // namespace tarvex_mcp::tools::item::lexical
