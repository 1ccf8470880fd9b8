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

std::optional<Highlight> lexical_highlight(const Token& token) {
  switch (token.kind()) {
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

// Classifies the tokens of one answer in text order: the colour map and the references are walked alongside the
// tokens instead of being searched for each of them.
class Classifier {
 public:
  // `many`: a whole list of tokens follows, worth a sorted table of the declared names to walk along.
  Classifier(const state::Document& document, const ColourMap& colours, bool many = true)
      : document_(document), colours_(colours) {
    if (!many) return;
    const vlog_semantic::Semantics& semantics = document.semantics;
    names_.reserve(semantics.symbols.size());
    for (const vlog_semantic::SymbolId id : semantics.symbols.ids())
      names_.push_back({semantics.symbols[id].name_range, id});
    std::ranges::stable_sort(names_, {}, [](const Name& name) { return name.range.start; });
    walks_names_ = true;
  }

  // The entries of one token of `tokens`: its leading comments, itself, its trailing comment. `shift` moves the ranges
  // of tokens lexed from a slice of the text into document offsets.
  void token(const vlog_parser::TokenList& tokens, const Token& token, std::vector<Entry>& entries,
             std::uint32_t shift) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) {
      entries.push_back({Highlight::Comment, shifted(comment.range, shift), 0});
    }
    const std::uint32_t start = token.start() + shift;
    const bool identifier = token.kind() == TokenKind::Ident && !token.is_macro();
    const std::optional<vlog_semantic::SymbolId> declared = identifier ? declared_at(start) : std::nullopt;
    std::optional<Highlight> highlight = coloured(start);
    if (!highlight && token.kind() == TokenKind::Ident) {
      highlight = identifier ? resolved(start, declared) : Highlight::Macro;
    } else if (!highlight) {
      highlight = lexical_highlight(token);
    }
    if (highlight) entries.push_back({*highlight, shifted(tokens.range_of(token), shift), declared ? Declaration : 0});
    if (const vlog_parser::Comment* trailing = tokens.trailing(token)) {
      entries.push_back({Highlight::Comment, shifted(trailing->range, shift), 0});
    }
  }

 private:
  struct Name {
    TextRange range;
    vlog_semantic::SymbolId symbol{};
  };

  // The symbol whose declared name holds the offset: the last to start at or before it.
  std::optional<vlog_semantic::SymbolId> declared_at(std::uint32_t offset) {
    if (!walks_names_) return document_.semantics.symbol_at(offset);
    if (name_ > 0 && names_[name_ - 1].range.start > offset) name_ = 0;
    while (name_ < names_.size() && names_[name_].range.start <= offset) ++name_;
    if (name_ > 0 && names_[name_ - 1].range.contains(offset)) return names_[name_ - 1].symbol;
    return std::nullopt;
  }

  std::optional<Highlight> coloured(std::uint32_t start) {
    if (colour_ > 0 && colours_[colour_ - 1].first > start) colour_ = 0;
    while (colour_ < colours_.size() && colours_[colour_].first < start) ++colour_;
    if (colour_ < colours_.size() && colours_[colour_].first == start) return colours_[colour_].second;
    return std::nullopt;
  }

  // What the reference at the offset names, else the symbol declared there, as the semantic model resolves them.
  Highlight resolved(std::uint32_t offset, std::optional<vlog_semantic::SymbolId> declared) {
    const vlog_semantic::Semantics& semantics = document_.semantics;
    const auto& references = semantics.references;
    if (reference_ > 0 && references[vlog_semantic::ReferenceId{reference_ - 1}].range.start > offset) reference_ = 0;
    while (reference_ < references.size() && references[vlog_semantic::ReferenceId{reference_}].range.start <= offset)
      ++reference_;
    if (reference_ > 0) {
      const vlog_semantic::ReferenceId id{reference_ - 1};
      const vlog_semantic::Reference& reference = references[id];
      if (reference.range.contains(offset)) {
        if (reference.resolution.is_local()) return highlight_of(semantics.symbols[reference.resolution.symbol].kind);
        const vlog_semantic::workspace::ExternalTarget* target = document_.external.get(id);
        if (target && !target->is_unresolved()) return highlight_of(target->defs.front().kind);
      }
    }
    return declared ? highlight_of(semantics.symbols[*declared].kind) : Highlight::Variable;
  }

  const state::Document& document_;
  const ColourMap& colours_;
  std::size_t colour_ = 0;
  std::uint32_t reference_ = 0;  // the references that start at or before the last offset asked
  std::vector<Name> names_;      // by start
  std::size_t name_ = 0;         // the names that start at or before the last offset asked
  bool walks_names_ = false;
};

// Converts offsets that mostly increase; an ASCII text needs no walk along its lines.
class Converter {
 public:
  explicit Converter(const state::Document& document)
      : document_(document), starts_(document.line_index.line_starts()), ascii_(base::is_all_ascii(document.text())) {}

  vlog_parser::Utf16Position at(std::uint32_t offset) {
    const std::string_view text = document_.text();
    if (!ascii_) return document_.line_index.utf16_position(text, offset);
    offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
    if (offset < starts_[line_] || (line_ + 1 < starts_.size() && offset >= starts_[line_ + 1])) {
      line_ = static_cast<std::size_t>(std::ranges::upper_bound(starts_, offset) - starts_.begin()) - 1;
    }
    std::uint32_t column = offset - starts_[line_];
    if (column > 0 && text[offset - 1] == '\r') --column;  // editors have no position inside a CR LF
    return {static_cast<std::uint32_t>(line_), column};
  }

 private:
  const state::Document& document_;
  std::span<const std::uint32_t> starts_;
  bool ascii_;
  std::size_t line_ = 0;
};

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
    Classifier classifier(document, none, false);
    for (const Token& token : window.lexed->tokens) classifier.token(*window.lexed, token, entries, window.shift);
  }
  return painted(std::move(entries), document, range);
}

}  // namespace

std::vector<Absolute> flatten(std::span<const Entry> entries, const state::Document& document) {
  const std::string_view text = document.text();
  std::vector<Absolute> tokens;
  tokens.reserve(entries.size());
  Converter positions(document);
  const auto add = [&](const Entry& entry, std::uint32_t start, std::uint32_t end) {
    if (start >= end) return;
    const vlog_parser::Utf16Position from = positions.at(start);
    const vlog_parser::Utf16Position to = positions.at(end);
    if (to.line != from.line || from.character >= to.character) return;
    tokens.push_back({from.line, from.character, to.character - from.character,
                      static_cast<std::uint32_t>(entry.highlight), entry.modifiers});
  };
  for (const Entry& entry : entries) {
    const auto [start, end] = entry.range;
    if (end < start || end > text.size() || !base::is_char_boundary(text, start) || !base::is_char_boundary(text, end))
      continue;
    // Only the entry's own bytes are searched: on a line of a megabyte, a search to the line's end for each
    // token would cost the square of its length.
    const std::string_view upto = text.substr(0, end);
    std::uint32_t piece = start;
    for (std::size_t feed = upto.find('\n', piece); feed != std::string_view::npos; feed = upto.find('\n', piece)) {
      add(entry, piece, static_cast<std::uint32_t>(feed));
      piece = static_cast<std::uint32_t>(feed) + 1;
    }
    add(entry, piece, end);
  }
  const auto by_position = [](const Absolute& a, const Absolute& b) {
    return before(a.line, a.start, b.line, b.start);
  };
  // Tokens come in text order with their comments around them, so the list is nearly always sorted already.
  if (!std::ranges::is_sorted(tokens, by_position)) std::ranges::stable_sort(tokens, by_position);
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
    instantiation::Ctx context(document.tokens, document.semantics, document.external);
    context.items(document.source.items);
    colours = context.take();
  }
  std::vector<Entry> entries;
  entries.reserve(all.size() + all.size() / 4);
  Classifier classifier(document, colours);
  for (const Token& token : all) classifier.token(document.tokens, token, entries, 0);
  return encode(flatten(entries, document));
}

Answer range_answer(const state::Document& document, Range range) {
  if (document.large) return large_range_answer(document, range);
  if (!before(range.start.line, range.start.character, range.end.line, range.end.character)) return {};
  const TextRange bytes = line_window(document, range);
  const std::span<const Token> all = document.tokens.tokens;
  const auto touching = std::ranges::partition_point(
      all, [&](const Token& token) { return document.tokens.end_of(token) < bytes.start; });
  const auto starting =
      std::ranges::partition_point(all, [&](const Token& token) { return token.start() < bytes.end; });
  if (starting == all.begin()) return {};
  const std::size_t first = std::max<std::ptrdiff_t>(touching - all.begin() - 1, 0);
  const std::size_t last = std::min<std::size_t>(starting - all.begin() + 1, all.size());
  if (first >= last) return {};
  const std::span<const Token> slice = all.subspan(first, last - first);
  instantiation::Ctx context(document.tokens, document.semantics, document.external,
                             TextRange{std::min(bytes.start, slice.front().start()),
                                       std::max(bytes.end, document.tokens.end_of(slice.back()))});
  context.items(document.source.items);
  const ColourMap colours = context.take();
  std::vector<Entry> entries;
  Classifier classifier(document, colours);
  for (const Token& token : slice) classifier.token(document.tokens, token, entries, 0);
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
