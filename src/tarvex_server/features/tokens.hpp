// Semantic colours of an open document: its lexical tokens, their comments and what the semantic model knows of
// each identifier, as the editor protocol's relative token list. A document on the large-file path is never parsed:
// it is painted from a lexed window around the requested range.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/token.hpp"

namespace tarvex_server::features::tokens {

// The legend, in index order; `HighlightWords` spells each kind.
enum class Highlight : std::uint8_t {
  Namespace,
  Class,
  Type,
  EnumMember,
  Parameter,
  Variable,
  Property,
  Function,
  Macro,
  Keyword,
  Comment,
  String,
  Number,
  Decorator,
};

// The word of each kind, in the order of `Highlight`: the legend that the capabilities advertise.
inline constexpr std::array<std::string_view, 14> HighlightWords = {
    "namespace", "class", "type",    "enumMember", "parameter", "variable", "property",
    "function",  "macro", "keyword", "comment",    "string",    "number",   "decorator",
};
static_assert(HighlightWords.size() == std::size_t{std::to_underlying(Highlight::Decorator)} + 1,
              "one word for each kind, the last kind last");

// The only modifier: the identifier is the name of a declaration.
inline constexpr std::uint32_t Declaration = 1;
// The word of each modifier bit, from the lowest.
inline constexpr std::array<std::string_view, 1> ModifierWords = {"declaration"};

// What the tree decides by position, by the start offset of a token, ascending and each offset once; it wins over
// every other rule.
using ColourMap = std::vector<std::pair<std::uint32_t, Highlight>>;

// One painted stretch of bytes, before positions are converted.
struct Entry {
  Highlight highlight = Highlight::Variable;
  vlog_parser::TextRange range;
  std::uint32_t modifiers = 0;
};

// One token in editor coordinates; the length is in UTF-16 units and never 0.
struct Absolute {
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t type = 0;
  std::uint32_t modifiers = 0;

  friend bool operator==(const Absolute&, const Absolute&) = default;
};

struct Range {
  vlog_parser::Utf16Position start;
  vlog_parser::Utf16Position end;
};

// Five numbers per token: line delta, start delta, length, type, modifiers.
using Answer = std::vector<std::uint32_t>;

// Every token of the document.
Answer semantic_tokens(const state::Document& document);
// The tokens that overlap the range; on the large-file path from a lexed window of the buffer.
Answer range_answer(const state::Document& document, Range range);

// Cut at line feeds, converted and sorted by position; malformed entries are dropped.
std::vector<Absolute> flatten(std::span<const Entry> entries, const state::Document& document);
std::vector<Absolute> within(std::vector<Absolute> tokens, Range range);
Answer encode(std::span<const Absolute> tokens);

namespace large {

// What a window of a large buffer gives: comment stretches outside the lexed part, then the lexed tokens.
struct Window {
  std::vector<vlog_parser::TextRange> comments;
  std::optional<vlog_parser::TokenList> lexed;  // relative to `shift`
  std::uint32_t shift = 0;
};

inline constexpr std::uint32_t MaxWindow = 1 << 20;
inline constexpr std::uint32_t LookBack = 1 << 16;

// The bytes from `start` to `end`, at most `MaxWindow` of them, lexed as far as they lex.
Window window(std::string_view text, std::uint32_t start, std::uint32_t end);

}  // namespace large

}  // namespace tarvex_server::features::tokens
