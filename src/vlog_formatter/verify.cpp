#include "vlog_formatter/verify.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "vlog_formatter/source.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_formatter {
namespace {

using vlog_parser::Comment;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_parser::TokenList;

// A token, or one comment of those that the lexer joined.
struct Item {
  std::string_view text;
  std::optional<TokenKind> kind;      // nothing for a comment
  const Comment* comment = nullptr;   // that holds it
  const TokenList* tokens = nullptr;  // that holds it, for a token
  std::uint32_t offset = 0;           // of the token, or of the comment that holds it

  bool is_end() const { return kind == TokenKind::Eof; }
  // Asked only of the item that differs, since finding a token's line takes a search.
  vlog_parser::LineCol place() const {
    return comment ? vlog_parser::LineCol{comment->line, comment->col} : tokens->line_col(offset);
  }
};

// The lexer gives a keyword or a symbol its id from its exact spelling, so equal ids are equal texts, and only the
// other tokens need their texts compared. Where the first is a short slice of its source and the other no side text,
// their words tell whether kinds and sizes match, and a long other differs in size.
bool spelled_alike(const TokenList& a_tokens, const Token& a, const TokenList& b_tokens, const Token& b) {
  if (a.is(TokenKind::Keyword) || a.is(TokenKind::Symbol)) return a.same_id(b);
  if (a.side_text() || b.side_text() || a.is_long()) [[unlikely]] {
    return a.kind() == b.kind() && base::same_text(a_tokens.text(a), b_tokens.text(b));
  }
  const std::uint32_t size = a.short_size();
  return a.same_kind_and_size(b) &&
         base::same_text({a_tokens.text().data() + a.start(), size}, {b_tokens.text().data() + b.start(), size});
}

// Tokens and comments as one sequence, so that a comment which moves past a token is a difference too.
class Stream {
 public:
  explicit Stream(const TokenList& tokens)
      : tokens_(tokens), text_(tokens.text()), token_(tokens.tokens.data()), leading_(tokens.leading(*token_)) {}

  Item next() {
    if (unread_.empty() && leading_read_ < leading_.size()) open(leading_[leading_read_++]);
    return unread_.empty() ? next_token() : next_comment();
  }

  // Passes over the tokens that both streams spell alike, as long as no comment stands near either. Most tokens are
  // such, and need no item made for them. It stops before the first pair that `next` must compare.
  static void skip_plain(Stream& a, Stream& b) {
    if (!a.unread_.empty() || !b.unread_.empty()) return;
    const Token* x = a.token_;
    const Token* y = b.token_;
    while (!x->has_comments() && !y->has_comments() && spelled_alike(a.tokens_, *x, b.tokens_, *y) && whole_text(*x)) {
      ++x;
      ++y;
    }
    if (x == a.token_) return;
    a.token_ = x;
    b.token_ = y;
    for (Stream* stream : {&a, &b}) {
      stream->leading_ = stream->tokens_.leading(*stream->token_);
      stream->leading_read_ = 0;
    }
  }

 private:
  // Whether a token's text is all of it. Asked of one of two tokens spelled alike, which answer the same: only a
  // symbol has a symbol, and two symbols spelled alike are one.
  static bool whole_text(const Token& token) {
    return !token.is(TokenKind::Eof) && !token.is(Sym::Pipe) && !token.is(Sym::PipeEq) && !token.is(Sym::Hash);
  }

  void open(const Comment& comment) {
    comment_ = &comment;
    unread_ = comment.text;
  }

  Item next_comment() {
    const std::string_view part = first_comment(unread_);
    base::ensure(!part.empty(), "a comment does not begin with its marker");
    unread_ = base::trim_start(unread_.substr(part.size()));
    return {.text = part, .comment = comment_, .offset = comment_->range.start};
  }

  Item next_token() {
    Item item{.text = tokens_.text(*token_), .kind = token_->kind(), .tokens = &tokens_, .offset = token_->start()};
    if (item.is_end()) return item;
    if (const Token* last = end_of_operator()) {
      item.text = text_.substr(token_->start(), tokens_.end_of(*last) - token_->start());
      token_ = last;
    }
    if (const Comment* trailing = tokens_.trailing(*token_)) open(*trailing);
    leading_ = tokens_.leading(*++token_);
    leading_read_ = 0;
    return item;
  }

  // The lexer cuts these operators into several symbols, and would not notice a space between them.
  const Token* end_of_operator() const {
    if (!token_->is(Sym::Pipe) && !token_->is(Sym::PipeEq) && !token_->is(Sym::Hash)) return nullptr;
    const std::string_view spelled = text_.substr(token_->start(), 3);
    if (spelled != "|->" && spelled != "|=>" && spelled != "#-#" && spelled != "#=#") return nullptr;
    const std::uint32_t end = token_->start() + 3;
    const Token* last = token_;
    while (tokens_.end_of(*last) < end) ++last;
    return tokens_.end_of(*last) == end ? last : nullptr;
  }

  const TokenList& tokens_;
  std::string_view text_;
  const Token* token_;
  vlog_parser::Comments leading_;
  std::size_t leading_read_ = 0;
  const Comment* comment_ = nullptr;
  std::string_view unread_;  // of `comment_`
};

std::string_view without_indentation(std::string_view line) {
  return line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
}

bool equal_but_for_indentation(std::string_view a, std::string_view b) {
  if (std::ranges::count(a, '\n') != std::ranges::count(b, '\n')) return false;
  while (!a.empty() || !b.empty()) {
    if (base::trim_end(take_line(a)) != base::trim_end(take_line(b))) return false;
    a = without_indentation(a);
    b = without_indentation(b);
  }
  return true;
}

bool equal(const Item& input, const Item& output) {
  if (input.kind != output.kind) return false;
  if (input.text == output.text) return true;
  const bool may_be_indented = input.text.contains('\n') && !(input.kind && crosses_line_inside_string(input.text));
  return may_be_indented && equal_but_for_indentation(input.text, output.text);
}

std::string shown(const Item& item) {
  constexpr std::size_t MostChars = 40;
  if (item.is_end()) return "the end of the file";
  std::size_t size = 0;
  for (std::size_t chars = 0; chars < MostChars && size < item.text.size() && item.text[size] != '\n'; ++chars) {
    size += base::decode_char(item.text.substr(size)).size;
  }
  return fmt::format("`{}{}`", item.text.substr(0, size), size < item.text.size() ? "…" : "");
}

// The innermost statement or item whose text holds an offset. Their leading comments are always kept in place.
class Holder final : vlog_parser::ast::Visitor {
 public:
  struct Found {
    vlog_parser::TextRange range;
    std::string_view kind;
  };

  static std::optional<Found> of(const vlog_parser::ast::SourceFile& tree, std::uint32_t offset) {
    Holder holder(offset);
    walk_children(tree, holder);
    return holder.found_;
  }

 private:
  explicit Holder(std::uint32_t offset) : offset_(offset) {}

  void item(const vlog_parser::ast::Item& node) override { enter(node, "item"); }
  void stmt(const vlog_parser::ast::Stmt& node) override { enter(node, "statement"); }

  template <class Node>
  void enter(const Node& node, std::string_view kind) {
    if (!node.range.contains(offset_)) return;
    found_ = Found{node.range, kind};
    walk_children(node, *this);
  }

  std::uint32_t offset_;
  std::optional<Found> found_;
};

// Only a place that the tree gives is sure to keep the comment.
std::string advice(const Item& comment, const vlog_parser::ast::SourceFile* tree) {
  const std::optional<Holder::Found> holder = tree ? Holder::of(*tree, comment.offset) : std::nullopt;
  if (!holder) return "put it on a line of its own before the statement or item";
  const auto [line, col] = vlog_parser::LineIndex(tree->text()).line_col(holder->range.start);
  return fmt::format("put it on a line of its own before the {} that holds it, at {}:{}", holder->kind, line, col);
}

VerificationError diverged(const Item& input, const Item& output, const vlog_parser::ast::SourceFile* tree) {
  const vlog_parser::LineCol place = (input.is_end() ? output : input).place();
  std::string message =
      input.kind
          ? fmt::format(
                "verification failed: the formatted output differs from the input at {}:{}: expected {}, found {}",
                place.line, place.col, shown(input), shown(output))
          : fmt::format("verification failed: the comment at {}:{} would be moved, changed or lost; {}", place.line,
                        place.col, advice(input, tree));
  return {
      .kind = VerificationError::Kind::Diverged, .message = std::move(message), .line = place.line, .col = place.col};
}

// The line that starts at `start`; past the end there is none.
std::string shown_line(std::string_view text, std::size_t start) {
  if (start > text.size()) return "<eof>";
  text.remove_prefix(start);
  std::string quoted = "\"";
  for (const char c : take_line(text)) {
    if (c == '\\' || c == '"' || c == '\t' || c == '\r') quoted += '\\';
    quoted += c == '\t' ? 't' : c == '\r' ? 'r' : c;
  }
  return quoted + '"';
}

// The output's tokens, if they are those of the input.
base::Result<TokenList, VerificationError> compared(const TokenList& input,
                                                    base::Result<TokenList, vlog_parser::LexError> tokens,
                                                    const vlog_parser::ast::SourceFile* tree) {
  if (!tokens) return base::fail(VerificationError::unreadable_output({tokens.error()}));
  Stream before(input);
  Stream after(*tokens);
  while (true) {
    Stream::skip_plain(before, after);
    const Item expected = before.next();
    const Item found = after.next();
    if (!equal(expected, found)) return base::fail(diverged(expected, found, tree));
    if (expected.is_end()) return *std::move(tokens);
  }
}

}  // namespace

VerificationError VerificationError::unreadable_output(const vlog_parser::Error& error) {
  return {.kind = error.is_lex() ? Kind::Lex : Kind::Parse,
          .message = "verification failed: the formatted output no longer parses: " + error.to_string(),
          .line = error.line(),
          .col = error.col()};
}

Verified verify_equivalence(std::string_view input, std::string_view output) {
  const auto input_tokens = vlog_parser::tokenize(input);
  if (!input_tokens) {
    const vlog_parser::LexError& error = input_tokens.error();
    return base::fail(VerificationError{.kind = VerificationError::Kind::Lex,
                                        .message = "verification failed: the input does not lex: " + error.to_string(),
                                        .line = error.line,
                                        .col = error.col});
  }
  TRY(verify_equivalence_items(*input_tokens, output));
  return {};
}

base::Result<TokenList, VerificationError> verify_equivalence_items(const TokenList& input, std::string_view output,
                                                                    const vlog_parser::ast::SourceFile* tree,
                                                                    base::Room room) {
  return compared(input, vlog_parser::tokenize(output, std::move(room)), tree);
}

base::Result<TokenList, VerificationError> verify_equivalence_lexed(
    const TokenList& input, base::Result<TokenList, vlog_parser::LexError> output) {
  return compared(input, std::move(output), nullptr);
}

Verified verify_convergence(std::string_view first, std::string_view second) {
  if (first == second) return {};
  const std::string_view common = first.substr(0, std::ranges::mismatch(first, second).in1 - first.begin());
  std::uint32_t line = std::ranges::count(common, '\n') + 1;
  std::size_t start = common.rfind('\n') + 1;
  // One text ends where the other only ends a line: it is the next line that one of them lacks.
  const std::string_view longer = first.size() > second.size() ? first : second;
  if (common.size() == std::min(first.size(), second.size()) && longer[common.size()] == '\n') {
    ++line;
    start = common.size() + 1;
  }
  return base::fail(
      VerificationError{.kind = VerificationError::Kind::NotIdempotent,
                        .message = fmt::format("formatting is not idempotent; line {} changed from {} to {}", line,
                                               shown_line(first, start), shown_line(second, start)),
                        .line = line});
}

}  // namespace vlog_formatter
