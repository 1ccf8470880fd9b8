#include "tarvex_server/features/tokens.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/utf8.hpp"
#include "tarvex_server/features/tokens_instantiation.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_server::features::tokens {
namespace {

using vlog_parser::TextRange;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::SymbolKind;

Highlight highlight_of(SymbolKind kind) {
  // In the order of `SymbolKind`.
  static constexpr std::array Kinds{
      Highlight::Class,     Highlight::Class,    Highlight::Class,      Highlight::Variable,  Highlight::Namespace,
      Highlight::Variable,  Highlight::Variable, Highlight::Variable,   Highlight::Parameter, Highlight::Parameter,
      Highlight::Variable,  Highlight::Type,     Highlight::EnumMember, Highlight::Function,  Highlight::Function,
      Highlight::Parameter, Highlight::Function, Highlight::Variable,   Highlight::Property,  Highlight::Class,
      Highlight::Property,  Highlight::Class,    Highlight::Property,   Highlight::Property,  Highlight::Function,
      Highlight::Function,
  };
  const auto index = static_cast<std::size_t>(kind);
  return index < Kinds.size() ? Kinds[index] : Highlight::Variable;
}

Highlight identifier_highlight(const state::Document& document, std::uint32_t offset) {
  const std::optional<vlog_semantic::workspace::Definition> found =
      document.external.definition_of(document.semantics, offset);
  if (!found) return Highlight::Variable;
  if (const auto* defs = std::get_if<vlog_semantic::workspace::Defs>(&*found)) {
    return defs->empty() ? Highlight::Variable : highlight_of(defs->front().kind);
  }
  return highlight_of(std::get<const vlog_semantic::Symbol*>(*found)->kind);
}

std::optional<Highlight> lexical_highlight(const Token& token) {
  switch (token.kind) {
    case TokenKind::SystemIdent:
      return Highlight::Function;
    case TokenKind::Keyword:
      return Highlight::Keyword;
    case TokenKind::Number:
      return Highlight::Number;
    case TokenKind::String:
      return Highlight::String;
    case TokenKind::Directive:
      return Highlight::Macro;
    case TokenKind::Attribute:
      return Highlight::Decorator;
    default:
      return std::nullopt;
  }
}

TextRange shifted(TextRange range, std::uint32_t shift) { return {range.start + shift, range.end + shift}; }

bool before(std::uint32_t line_a, std::uint32_t column_a, std::uint32_t line_b, std::uint32_t column_b) {
  return std::tie(line_a, column_a) < std::tie(line_b, column_b);
}

// The byte window of whole lines that a protocol range covers, its lines clamped to the text.
TextRange line_window(const state::Document& document, Range range) {
  const auto starts = document.line_index.line_starts();
  const auto length = static_cast<std::uint32_t>(document.text().size());
  if (starts.empty()) return {0, length};
  const auto last = static_cast<std::uint32_t>(starts.size() - 1);
  const std::uint32_t first_line = std::min(range.start.line, last);
  const std::uint32_t last_line = std::max(first_line, std::min(range.end.line, last));
  const std::uint32_t end = last_line < last ? starts[last_line + 1] - 1 : length;
  return {starts[first_line], std::max(starts[first_line], end)};
}

Answer painted(std::vector<Entry> entries, const state::Document& document, Range range) {
  return encode(within(flatten(entries, document), range));
}

Answer large_range_answer(const state::Document& document, Range range) {
  const TextRange bytes = line_window(document, range);
  const large::Window window = large::window(document.text(), bytes.start, bytes.end);
  std::vector<Entry> entries;
  for (const TextRange& comment : window.comments) entries.push_back({Highlight::Comment, comment, 0});
  if (window.lexed) {
    const ColourMap none;
    for (const Token& token : window.lexed->tokens) collect(token, document, none, entries, window.shift);
  }
  return painted(std::move(entries), document, range);
}

}  // namespace

void collect(const Token& token, const state::Document& document, const ColourMap& colours, std::vector<Entry>& entries,
             std::uint32_t shift) {
  for (const vlog_parser::Comment& comment : token.leading()) {
    entries.push_back({Highlight::Comment, shifted(comment.range, shift), 0});
  }
  const std::uint32_t start = token.range.start + shift;
  std::optional<Highlight> highlight;
  bool identifier = false;
  if (const auto found = colours.find(start); found != colours.end()) {
    highlight = found->second;
    identifier = token.kind == TokenKind::Ident && !token.is_macro();
  } else if (token.kind == TokenKind::Ident) {
    identifier = !token.is_macro();
    highlight = identifier ? identifier_highlight(document, start) : Highlight::Macro;
  } else {
    highlight = lexical_highlight(token);
  }
  if (highlight) {
    const bool declared = identifier && document.semantics.symbol_at(start).has_value();
    entries.push_back({*highlight, shifted(token.range, shift), declared ? Declaration : 0});
  }
  if (const vlog_parser::Comment* trailing = token.trailing()) {
    entries.push_back({Highlight::Comment, shifted(trailing->range, shift), 0});
  }
}

std::vector<Absolute> flatten(std::span<const Entry> entries, const state::Document& document) {
  const std::string_view text = document.text();
  std::vector<Absolute> tokens;
  tokens.reserve(entries.size());
  const auto add = [&](const Entry& entry, std::uint32_t start, std::uint32_t end) {
    if (start >= end) return;
    const vlog_parser::Utf16Position from = document.line_index.utf16_position(text, start);
    const vlog_parser::Utf16Position to = document.line_index.utf16_position(text, end);
    if (to.line != from.line || from.character >= to.character) return;
    tokens.push_back({from.line, from.character, to.character - from.character,
                      static_cast<std::uint32_t>(entry.highlight), entry.modifiers});
  };
  for (const Entry& entry : entries) {
    const auto [start, end] = entry.range;
    if (end < start || end > text.size() || !base::is_char_boundary(text, start) || !base::is_char_boundary(text, end))
      continue;
    std::uint32_t piece = start;
    for (std::size_t feed = text.find('\n', piece); feed != std::string_view::npos && feed < end;
         feed = text.find('\n', piece)) {
      add(entry, piece, static_cast<std::uint32_t>(feed));
      piece = static_cast<std::uint32_t>(feed) + 1;
    }
    add(entry, piece, end);
  }
  std::ranges::stable_sort(
      tokens, [](const Absolute& a, const Absolute& b) { return before(a.line, a.start, b.line, b.start); });
  return tokens;
}

std::vector<Absolute> within(std::vector<Absolute> tokens, Range range) {
  if (!before(range.start.line, range.start.character, range.end.line, range.end.character)) return {};
  std::erase_if(tokens, [&](const Absolute& token) {
    return !(before(token.line, token.start, range.end.line, range.end.character) &&
             before(range.start.line, range.start.character, token.line, token.start + token.length));
  });
  return tokens;
}

Answer encode(std::span<const Absolute> tokens) {
  Answer answer;
  answer.reserve(tokens.size() * 5);
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  for (const Absolute& token : tokens) {
    answer.push_back(token.line - line);
    answer.push_back(token.line == line ? token.start - start : token.start);
    answer.push_back(token.length);
    answer.push_back(token.type);
    answer.push_back(token.modifiers);
    line = token.line;
    start = token.start;
  }
  return answer;
}

Answer semantic_tokens(const state::Document& document) {
  const std::span<const Token> all = document.tokens.tokens;
  ColourMap colours;
  if (!all.empty()) {
    instantiation::Ctx context(all, document.semantics, document.external);
    context.items(document.source.items);
    colours = context.take();
  }
  std::vector<Entry> entries;
  entries.reserve(all.size());
  for (const Token& token : all) collect(token, document, colours, entries);
  return encode(flatten(entries, document));
}

Answer range_answer(const state::Document& document, Range range) {
  if (document.large) return large_range_answer(document, range);
  if (!before(range.start.line, range.start.character, range.end.line, range.end.character)) return {};
  const TextRange bytes = line_window(document, range);
  const std::span<const Token> all = document.tokens.tokens;
  const auto touching =
      std::ranges::partition_point(all, [&](const Token& token) { return token.range.end < bytes.start; });
  const auto starting =
      std::ranges::partition_point(all, [&](const Token& token) { return token.range.start < bytes.end; });
  if (starting == all.begin()) return {};
  const std::size_t first = std::max<std::ptrdiff_t>(touching - all.begin() - 1, 0);
  const std::size_t last = std::min<std::size_t>(starting - all.begin() + 1, all.size());
  if (first >= last) return {};
  const std::span<const Token> slice = all.subspan(first, last - first);
  instantiation::Ctx context(
      all, document.semantics, document.external,
      TextRange{std::min(bytes.start, slice.front().range.start), std::max(bytes.end, slice.back().range.end)});
  context.items(document.source.items);
  const ColourMap colours = context.take();
  std::vector<Entry> entries;
  for (const Token& token : slice) collect(token, document, colours, entries);
  return painted(std::move(entries), document, range);
}

namespace large {
namespace {

constexpr int Retries = 3;

// The start of the block comment that is still open at the end of `text`, if any.
std::optional<std::size_t> open_comment(std::string_view text) {
  const std::size_t opened = text.rfind("/*");
  if (opened == std::string_view::npos) return std::nullopt;
  if (text.find("*/", opened + 2) != std::string_view::npos) return std::nullopt;
  return opened;
}

}  // namespace

Window window(std::string_view text, std::uint32_t start, std::uint32_t end) {
  Window window;
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(text.size()));
  start = std::min(start, end);
  if (end - start > MaxWindow) {
    end = start + MaxWindow;
    while (end > start && !base::is_char_boundary(text, end)) --end;
  }
  std::uint32_t back = start > LookBack ? start - LookBack : 0;
  while (back < start && !base::is_char_boundary(text, back)) ++back;
  std::uint32_t lex_from = start;
  if (open_comment(text.substr(back, start - back))) {
    const std::size_t closed = text.substr(start, end - start).find("*/");
    if (closed == std::string_view::npos) {
      window.comments.push_back({start, end});
      return window;
    }
    lex_from = start + static_cast<std::uint32_t>(closed) + 2;
    window.comments.push_back({start, lex_from});
  }
  std::string_view slice = text.substr(lex_from, end - lex_from);
  std::string_view lexed_part;
  for (int attempt = 0; attempt <= Retries; ++attempt) {
    base::Result<vlog_parser::TokenList, vlog_parser::LexError> lexed = vlog_parser::tokenize(slice);
    if (lexed) {
      window.lexed = std::move(*lexed);
      window.shift = lex_from;
      lexed_part = slice;
      break;
    }
    // An unterminated string or comment is reported where the text ends; the line its token began on is the one
    // to cut before.
    const std::size_t failed = std::min<std::size_t>(lexed.error().token_start, slice.size());
    const std::size_t feed = slice.rfind('\n', failed == 0 ? 0 : failed - 1);
    if (failed == 0 || feed == std::string_view::npos) break;
    slice = slice.substr(0, feed + 1);
  }
  const std::uint32_t rest = lex_from + static_cast<std::uint32_t>(lexed_part.size());
  const std::string_view unlexed = text.substr(rest, end - rest);
  if (const std::size_t opened = unlexed.find("/*"); opened != std::string_view::npos) {
    if (unlexed.find("*/", opened + 2) == std::string_view::npos)
      window.comments.push_back({rest + static_cast<std::uint32_t>(opened), end});
  }
  return window;
}

}  // namespace large

}  // namespace tarvex_server::features::tokens
