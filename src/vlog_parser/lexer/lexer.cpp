#include "vlog_parser/lexer.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <span>
#include <utility>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer/keywords.hpp"
#include "vlog_parser/lexer/scan.hpp"

namespace vlog_parser {
namespace {

// Hand-written code; generated code is denser, with a token in every three bytes, and its list grows once or twice.
constexpr std::size_t TypicalBytesPerToken = 6;

template <class T>
struct ByteTable {
  std::array<T, 256> entries{};

  constexpr T& operator[](char c) { return entries[static_cast<unsigned char>(c)]; }
  constexpr T operator[](char c) const { return entries[static_cast<unsigned char>(c)]; }
};

template <class Classify>
constexpr auto tabulate(Classify classify) {
  ByteTable<decltype(classify('\0'))> table;
  for (int byte = 0; byte < 256; ++byte) table.entries[byte] = classify(static_cast<char>(byte));
  return table;
}

// `Longer[symbol][c]` is the symbol that is spelt like `symbol` and then `c`, if there is one.
constexpr auto Longer = [] {
  std::array<ByteTable<Sym>, std::size(SymbolSpellings)> longer{};
  for (std::size_t id = 1; id < longer.size(); ++id) {
    const std::string_view text = SymbolSpellings[id];
    const std::size_t prefix = std::ranges::find(SymbolSpellings, text.substr(0, text.size() - 1)) - SymbolSpellings;
    if (prefix < longer.size()) longer[prefix][text.back()] = static_cast<Sym>(id);
  }
  return longer;
}();

constexpr Sym longer(Sym symbol, char c) { return Longer[static_cast<std::uint8_t>(symbol)][c]; }

// What a byte can be the start of. Words and symbols are nine tokens in ten, and have the short way through the loop.
enum class Start : std::uint8_t { Word, Symbol, Other };

constexpr ByteTable<Start> Starts = tabulate([](char c) {
  if (base::is_letter(c) || c == '_') return Start::Word;
  const bool ambiguous = c == '/' || c == '\'' || c == '$' || c == '<';
  return longer(Sym::None, c) != Sym::None && !ambiguous ? Start::Symbol : Start::Other;
});

constexpr ByteTable<bool> WordChars = tabulate(base::is_word_char);
constexpr ByteTable<bool> Spaces = tabulate(base::is_space);

std::string describe_stray_character(std::string_view rest) {
  const base::DecodedChar stray = base::decode_char(rest);
  const auto code = static_cast<std::uint32_t>(stray.code);
  if (code == 0) return R"(unexpected character '\0')";
  if (code < 0x80) return fmt::format(R"(unexpected character '\u{{{:x}}}')", code);
  if (rest.starts_with(base::ByteOrderMark)) return "byte order mark (U+FEFF) is only allowed at the start of the file";
  return fmt::format("character '{}' (U+{:04X}) is not valid in Verilog source", rest.substr(0, stray.size), code);
}

RegionStep region_step_of(std::string_view directive) {
  if (directive == "ifdef" || directive == "ifndef") return RegionStep::Opens;
  if (directive == "else" || directive == "elsif") return RegionStep::Continues;
  return directive == "endif" ? RegionStep::Closes : RegionStep::None;
}

class Lexer {
 public:
  Lexer(SourceText& source, TokenList& list)
      : text_(source.text),
        bytes_(source.text.data()),
        side_(source.side),
        tokens_(list.tokens),
        comments_(list.comments),
        line_starts_(list.line_starts),
        side_texts_(list.side_texts),
        long_tokens_(list.long_tokens) {
    line_starts_.push_back(0);
    if (text_.starts_with(base::ByteOrderMark)) pos_ = base::ByteOrderMark.size();
  }

  // Words, symbols and blanks pass with the cursor in a local, which stays in a register through the token's scan
  // and its writing; the other tokens, fewer and longer, read and move `pos_`.
  base::Result<void, LexError> run() {
    const std::size_t size = text_.size();
    std::size_t pos = skip_space(pos_);
    for (; pos < size; pos = skip_space(pos)) {
      const Start start = Starts[bytes_[pos]];
      if (start == Start::Word) {
        pos = add_word(pos);
      } else if (start == Start::Symbol && bytes_[pos + 1] != '*') {
        pos = add_symbol(pos);
      } else {
        pos_ = pos;
        TRY(read_other());
        pos = pos_;
      }
    }
    pos_ = pos;
    add_token(TokenKind::Eof, pos_);
    return {};
  }

 private:
  using Step = base::Result<void, LexError>;

  // Generated and aligned code has long runs of blanks between its tokens, so a blank takes the shortest way.
  // Where the blanks from `pos` on end.
  std::size_t skip_space(std::size_t pos) {
    previous_line_ = line_;
    for (;; ++pos) {
      const char c = bytes_[pos];
      if (c == ' ') continue;
      if (!Spaces[c]) break;
      if (c == '\n') start_line(pos + 1);
    }
    return pos;
  }

  // Makes the word token that starts at `start`, and returns its end.
  [[gnu::always_inline]] std::size_t add_word(std::size_t start) {
    const std::size_t end = word_end(start);
    const Kw keyword = keywords::find({bytes_ + start, end - start});
    add_token_at(start, keyword == Kw::None ? TokenKind::Ident : TokenKind::Keyword, end, keyword);
    return end;
  }

  // Most bytes of a text are in words: the loop is a load and a look-up a byte.
  std::size_t word_end(std::size_t start) const {
    const char* end = bytes_ + start + 1;
    while (WordChars[*end]) ++end;
    return end - bytes_;
  }

  // Makes the longest symbol token that starts at `start`, and returns its end.
  [[gnu::always_inline]] std::size_t add_symbol(std::size_t start) {
    Sym symbol = longer(Sym::None, bytes_[start]);
    std::size_t end = start + 1;
    while (longer(symbol, bytes_[end]) != Sym::None) symbol = longer(symbol, bytes_[end++]);
    add_token_at(start, TokenKind::Symbol, end, Kw::None, symbol);
    return end;
  }

  // Out of line, so that the loop of words, symbols and blanks keeps its state in registers.
  [[gnu::noinline]] Step read_other() {
    const char first = bytes_[pos_];
    if (base::is_digit(first)) return read_number(scan::number(text_, pos_));
    if (scan::starts_comment(text_, pos_)) return read_comment();
    if (scan::starts_based_part(text_, pos_)) return read_number(scan::based_part(text_, pos_));
    if (first == '"') return read_lines(TokenKind::String, scan::string_literal(text_, pos_));
    if (first == '`') return read_directive_or_macro();
    if (first == '(' && scan::starts_attribute(text_, pos_)) {
      return read_lines(TokenKind::Attribute, scan::attribute(text_, pos_));
    }

    if (first == '\\') {
      add_token(TokenKind::Ident, scan::escaped_identifier(text_, pos_));
    } else if (first == '$' && WordChars[bytes_[pos_ + 1]]) {
      add_token(TokenKind::SystemIdent, word_end(pos_));
    } else if (text_.substr(pos_).starts_with("<->")) {  // the one symbol that `Longer` cannot reach: `<-` is none
      add_token(TokenKind::Symbol, pos_ + 3, Kw::None, Sym::Equiv);
    } else if (longer(Sym::None, first) != Sym::None) {
      pos_ = add_symbol(pos_);
    } else {
      return error(describe_stray_character(text_.substr(pos_)), pos_);
    }
    return {};
  }

  Step read_number(scan::End end) {
    if (!end) return error(end.error());
    Token& token = add_token(TokenKind::Number, *end);
    const std::string_view spelt = text_.substr(token.start(), *end - token.start());
    if (std::ranges::any_of(spelt, base::is_blank)) {
      char* const joined = side_.allocate<char>(spelt.size());
      const std::size_t size = std::ranges::remove_copy_if(spelt, joined, base::is_blank).out - joined;
      side_texts_.push_back({.start = token.start(), .text = {joined, size}});
      token.set_side_text();
    }
    return {};
  }

  Step read_directive_or_macro() {
    if (!scan::starts_directive(text_, pos_)) return read_macro_use();
    const std::size_t start = pos_;
    const std::size_t end = scan::directive(text_, pos_);
    const std::size_t trimmed = trimmed_end(end);
    Token& token = add_token(TokenKind::Directive, trimmed);
    token.set_region_step(region_step_of(directive_word(text_.substr(start, trimmed - start))));
    advance(start, end);
    return {};
  }

  Step read_macro_use() {
    const std::size_t start = pos_;
    TRY(read_lines(TokenKind::Ident, scan::macro_use(text_, pos_)));
    tokens_.back().set_macro(text_.substr(start, pos_ - start).contains('('));
    return {};
  }

  // A token that may hold line breaks.
  Step read_lines(TokenKind kind, scan::End end) {
    if (!end) return error(end.error());
    const std::size_t start = pos_;
    add_token(kind, *end);
    advance(start, *end);
    return {};
  }

  Step read_comment() {
    const scan::End end = scan::comment(text_, pos_);
    if (!end) return error(end.error());
    const bool trails = line_ == previous_line_ && !tokens_.empty() && gap_.size() == trailing_count_;
    trailing_count_ += trails;

    const TextRange range = range_to(trimmed_end(*end));
    gap_.push_back(
        {.text = range.slice(text_), .range = range, .line = line_, .col = col(), .blank_before = after_blank_line()});
    // A line comment ends before its line feed, so only a block comment can pass a line.
    if (bytes_[pos_ + 1] == '*') {
      advance(pos_, *end);
    } else {
      pos_ = *end;
    }
    return {};
  }

  // Makes the token that runs from the cursor to `end`, and moves the cursor there. Its id comes along, so that the
  // token is written once.
  Token& add_token(TokenKind kind, std::size_t end, Kw keyword = Kw::None, Sym symbol = Sym::None) {
    Token& token = add_token_at(pos_, kind, end, keyword, symbol);
    pos_ = end;
    return token;
  }

  // The same from `start`, which leaves the cursor where it is. Inline, since every word and symbol passes here.
  [[gnu::always_inline]] Token& add_token_at(std::size_t start, TokenKind kind, std::size_t end, Kw keyword = Kw::None,
                                             Sym symbol = Sym::None) {
    const bool commented = !gap_.empty() && attach_gap(start);
    const auto size = static_cast<std::uint32_t>(end - start);
    const std::uint8_t code = std::to_underlying(keyword) | std::to_underlying(symbol);
    if (size >= Token::LongSize) [[unlikely]] {
      return add_long_token(kind, static_cast<std::uint32_t>(start), size, code, commented);
    }
    return tokens_.push_back(Token(kind, static_cast<std::uint32_t>(start), size, code, after_blank_line(), commented));
  }

  // A long token apart, so that the short ones' path knows their size fits.
  [[gnu::cold, gnu::noinline]] Token& add_long_token(TokenKind kind, std::uint32_t start, std::uint32_t size,
                                                     std::uint8_t code, bool commented) {
    long_tokens_.push_back({.start = start, .size = size});
    return tokens_.push_back(Token(kind, start, size, code, after_blank_line(), commented));
  }

  // Gives the last token its trailing comment, and records the leading comments of the next one, which starts at
  // `start`, telling whether it has any. Out of line, since most tokens have no comment and the loop stays small
  // without it.
  [[gnu::noinline]] bool attach_gap(std::size_t start) {
    const std::span<const Comment> trailing = std::span(gap_).first(trailing_count_);
    const std::span<const Comment> leading = std::span(gap_).subspan(trailing_count_);
    if (!trailing.empty()) {
      // The last token's record, if it has one, is the latest: records are made in the order of their tokens.
      Token& last = tokens_.back();
      if (!last.has_comments()) comments_.push_back({.start = last.start()});
      last.set_commented();
      comments_.back().trailing = side_.make(merged(trailing));
    }
    if (!leading.empty())
      comments_.push_back({.leading = Comments::copy_of(leading, side_), .start = static_cast<std::uint32_t>(start)});
    gap_.clear();
    trailing_count_ = 0;
    return !leading.empty();
  }

  Comment merged(std::span<const Comment> parts) {
    Comment whole = parts.front();
    if (parts.size() == 1) return whole;
    std::string text(whole.text);
    for (const Comment& part : parts.subspan(1)) text.append(" ").append(part.text);
    whole.text = side_.copy_text(text);
    whole.range.end = parts.back().range.end;
    return whole;
  }

  // Moves the cursor to `end`, counting the lines from `start` on.
  void advance(std::size_t start, std::size_t end) {
    const std::string_view passed = text_.substr(0, end);
    for (std::size_t feed = passed.find('\n', start); feed < end; feed = passed.find('\n', feed + 1)) {
      start_line(feed + 1);
    }
    pos_ = end;
  }

  void start_line(std::size_t offset) {
    ++line_;
    line_start_ = offset;
    line_starts_.push_back(static_cast<std::uint32_t>(offset));
  }

  std::uint32_t col() const { return pos_ - line_start_ + 1; }
  bool after_blank_line() const { return line_ - previous_line_ >= 2; }
  TextRange range_to(std::size_t end) const {
    return {static_cast<std::uint32_t>(pos_), static_cast<std::uint32_t>(end)};
  }
  std::size_t trimmed_end(std::size_t end) const { return pos_ + base::trim_end(range_to(end).slice(text_)).size(); }

  std::unexpected<LexError> error(const scan::Failure& failure) {
    return error(std::string(failure.message), failure.offset);
  }

  std::unexpected<LexError> error(std::string message, std::size_t offset) {
    const std::uint32_t token_start = pos_;
    advance(pos_, offset);
    return base::fail(LexError{.message = std::move(message), .line = line_, .col = col(), .token_start = token_start});
  }

  const std::string_view text_;
  const char* const bytes_;  // the same text: the NUL after it ends every loop that reads it without a bound
  base::Arena& side_;
  TokenStore& tokens_;
  std::vector<TokenComments>& comments_;
  std::vector<std::uint32_t>& line_starts_;
  std::vector<SideText>& side_texts_;
  std::vector<LongToken>& long_tokens_;

  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t previous_line_ = 1;  // where the last token or comment ended

  std::vector<Comment> gap_;        // the comments since the last token
  std::size_t trailing_count_ = 0;  // how many of them trail that token
};

void index_comments(TokenList& list, std::size_t text_size) {
  list.comment_stretches.reserve((text_size >> TokenList::CommentStretchBits) + 2);
  for (std::uint32_t record = 0; record < list.comments.size(); ++record) {
    const std::size_t stretch = list.comments[record].start >> TokenList::CommentStretchBits;
    list.comment_stretches.resize(std::max(list.comment_stretches.size(), stretch + 1), record);
  }
  const auto count = static_cast<std::uint32_t>(list.comments.size());
  list.comment_stretches.resize((text_size >> TokenList::CommentStretchBits) + 2, count);
}

base::Result<TokenList, LexError> lex(std::shared_ptr<SourceText> source, base::Room room) {
  const std::string_view text = source->text;
  base::ensure(text.size() < std::numeric_limits<std::uint32_t>::max(), "a source text must be smaller than 4 GiB");
  TokenList list;
  list.tokens = TokenStore(std::move(room), text.size() / TypicalBytesPerToken + 1);
  TRY(Lexer(*source, list).run());
  list.tokens.shrink_to_fit();
  index_comments(list, text.size());
  list.source = std::move(source);
  return list;
}

}  // namespace

std::string LexError::to_string() const { return fmt::format("{}:{}: {}", line, col, message); }

base::Result<TokenList, LexError> tokenize(std::string_view text) { return tokenize(text, base::Room()); }

base::Result<TokenList, LexError> tokenize(std::string_view text, base::Room room) {
  return lex(std::make_shared<SourceText>(std::string(text)), std::move(room));
}

base::Result<TokenList, LexError> tokenize_in_place(const std::string& text, base::Room room) {
  return lex(std::make_shared<SourceText>(&text), std::move(room));
}

base::Room room_for_tokens(std::size_t text_size) { return TokenStore(base::Room(), text_size + 1).release_room(); }

std::string_view TokenList::side_text(const Token& token) const {
  const auto side = std::ranges::lower_bound(side_texts, token.start(), {}, &SideText::start);
  base::ensure(side != side_texts.end() && side->start == token.start(), "a token's side text is missing");
  return side->text;
}

std::uint32_t TokenList::long_size(const Token& token) const {
  const auto found = std::ranges::lower_bound(long_tokens, token.start(), {}, &LongToken::start);
  base::ensure(found != long_tokens.end() && found->start == token.start(), "a long token's size is missing");
  return found->size;
}

const TokenComments& TokenList::comments_of(const Token& token) const {
  const std::uint32_t stretch = token.start() >> CommentStretchBits;
  const std::span<const TokenComments> near = std::span(comments).subspan(
      comment_stretches[stretch], comment_stretches[stretch + 1] - comment_stretches[stretch]);
  const auto found = std::ranges::lower_bound(near, token.start(), {}, &TokenComments::start);
  base::ensure(found != near.end() && found->start == token.start(), "a token's comments are missing");
  return *found;
}

LineCol TokenList::line_col(std::uint32_t offset) const {
  const auto next_line = std::ranges::upper_bound(line_starts, offset);
  return {.line = static_cast<std::uint32_t>(next_line - line_starts.begin()), .col = offset - next_line[-1] + 1};
}

}  // namespace vlog_parser
