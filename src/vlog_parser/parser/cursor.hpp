// What the grammar stands on: the position in the tokens, the comments that no node has taken yet, failures and
// diagnostics, the limits, and the arena of the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arena.hpp"
#include "base/result.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_parser/parser/brackets.hpp"
#include "vlog_parser/parser/list_builder.hpp"
#include "vlog_parser/parser/token_classes.hpp"
#include "vlog_parser/parser/units.hpp"

namespace vlog_parser::parser {

using namespace ast;

// Why a reader gave up. Most failures are dropped for another reading, so the message is put together only on demand.
struct Failure {
  const Token* token;
  std::string_view pattern;  // a `{}` in it stands for `argument`
  std::string_view argument;
  bool tells_found = true;

  // "{message} (found {token})", or without what was found, at the token's place in `tokens`.
  ParseError to_error(const TokenList& tokens) const;
};

template <class T>
using Parsed = base::Result<T, const Failure*>;

enum class Mode : std::uint8_t { Strict, Tolerant };

// Puts a variable back at the end of the scope.
template <class T>
class [[nodiscard]] Restore {
 public:
  explicit Restore(T& variable) : variable_(&variable), saved_(variable) {}
  Restore(T& variable, T meanwhile) : variable_(&variable), saved_(std::exchange(variable, meanwhile)) {}
  Restore(Restore&& other) noexcept : variable_(std::exchange(other.variable_, nullptr)), saved_(other.saved_) {}
  ~Restore() {
    if (variable_) *variable_ = saved_;
  }

 private:
  T* variable_;
  T saved_;
};

class Cursor {
 public:
  Cursor(const TokenList& tokens, base::Arena& arena, Mode mode);

  std::vector<ParseDiagnostic> take_diagnostics() { return std::move(diagnostics_); }

 protected:
  // ---- Looking. A position is the address of a token.

  const Token& current() const { return *place_.token; }
  // `Eof` when the file ends before.
  const Token& peek(std::ptrdiff_t ahead = 1) const { return place_.token[std::min(ahead, eof_ - place_.token)]; }
  // Not at the first token.
  const Token& previous() const { return place_.token[-1]; }

  // Whether the current token is any of these keywords, symbols or kinds.
  template <class... Ids>
  bool at(Ids... ids) const {
    return is_any(current(), ids...);
  }
  bool at_word(std::string_view word) const { return is_word(current(), word); }
  bool is_word(const Token& token, std::string_view word) const { return parser::is_word(tokens_, token, word); }
  bool at_eof() const { return place_.token == eof_; }
  bool still_at(const Token& token) const { return place_.token == &token; }

  std::uint32_t here() const { return current().start(); }
  std::string_view text_of(const Token& token) const { return tokens_.text(token); }
  TextRange range_of(const Token& token) const { return tokens_.range_of(token); }
  std::uint32_t end_of(const Token& token) const { return tokens_.end_of(token); }
  bool breaks_line(const Token& first, const Token& later) const { return tokens_.breaks_line(first, later); }
  bool breaks_line(std::uint32_t from, std::uint32_t to) const { return tokens_.breaks_line(from, to); }
  // To the end of the last token consumed.
  TextRange span_from(std::uint32_t start) const { return {start, std::max(start, consumed_end())}; }

  // ---- Consuming. The comments of a consumed token become pending.

  void skip() {
    if (current().has_comments()) [[unlikely]] {
      hold_comments();
    }
    place_.token += !at_eof();
  }
  const Token& bump() {
    const Token& token = current();
    skip();
    return token;
  }
  RawText take_raw_text() {
    const Token& token = bump();
    return {text_of(token), range_of(token), tokens_.line_col(token).col};
  }
  Name take_name() {
    const Token& token = bump();
    return {text_of(token), range_of(token)};
  }

  bool eat_kw(Kw keyword) { return at(keyword) && (skip(), true); }
  bool eat_sym(Sym symbol) { return at(symbol) && (skip(), true); }
  // The current keyword when `wanted` accepts it, else `Kw::None`.
  Kw eat_kw_if(bool (*wanted)(const Token&)) { return wanted(current()) ? bump().kw() : Kw::None; }

  Parsed<void> expect_kw(Kw keyword) { return eat_kw(keyword) ? Parsed<void>() : expected(spelling(keyword)); }
  Parsed<void> expect_sym(Sym symbol) { return eat_sym(symbol) ? Parsed<void>() : expected(spelling(symbol)); }
  Parsed<Name> expect_name() {
    if (!at(TokenKind::Ident)) return make_error("expected identifier");
    return take_name();
  }

  // ---- Failing.

  bool tolerant() const { return mode_ == Mode::Tolerant; }
  // For a reading that is kept only when it has nothing to repair.
  Restore<Mode> strictly() { return Restore(mode_, Mode::Strict); }

  // A failure at the current token. Both texts must outlive the parse: literals, spellings or token texts.
  [[gnu::cold]] std::unexpected<const Failure*> make_error(std::string_view pattern, std::string_view argument = {});
  std::unexpected<const Failure*> expected(std::string_view what) { return make_error("expected `{}`", what); }

  // A diagnostic with the range of the current token.
  void push_diag(const Failure& failure);
  void record(std::string_view pattern, std::string_view argument = {});
  // A diagnostic about `token` that does not say what was found, and the failure of a strict parse that says the same.
  void record_at(const Token& token, std::string_view message);
  [[gnu::cold]] std::unexpected<const Failure*> fail_at(const Token& token, std::string_view message);
  // A strict parse fails there; a tolerant one records the same words as a diagnostic and goes on.
  Parsed<void> report(std::string_view pattern, std::string_view argument = {});
  Parsed<void> report_at(const Token& token, std::string_view message);
  // The same, that `what` is missing.
  Parsed<void> report_missing(std::string_view what) { return report("expected `{}`", what); }

  std::size_t diagnostic_count() const { return diagnostics_.size(); }
  void truncate_diagnostics(std::size_t count) {
    diagnostics_.resize(count);
    clean_items_at_.resize(count);
  }
  // An item was read whole without a diagnostic: the parser is in step with the text again, so the next diagnostic
  // is a fault of its own. Only a tolerant parse keeps what it reads when it has failed.
  void note_clean_item() { clean_items_ += tolerant(); }

  // ---- Limits. They keep the parser, and whoever walks the tree, from running out of stack.

  static constexpr std::uint32_t MaxDepth = 64;
  static constexpr std::uint32_t MaxChain = 1024;
  static constexpr std::uint32_t MaxHeight = 4096;

  // Every recursive reader begins with `const auto nesting = TRY(nest());`.
  Parsed<Restore<std::uint32_t>> nest() {
    if (depth_ >= MaxDepth) return make_error("nesting too deep (limit 64)");
    return Restore(depth_, depth_ + 1);
  }

  // A loop that makes the tree higher adds a link per turn; the links end with the scope of `save_chain`.
  Restore<std::uint32_t> save_chain() { return Restore(chain_); }
  Parsed<void> add_link() {
    if (chain_ >= MaxChain) return chain_too_long();
    ++chain_;
    return {};
  }

  // A scan that may run far ahead and then find nothing pays for each token. No real file comes near the allowance;
  // one made of such dead ends uses it up, and stays linear because the scans then find nothing at once.
  bool may_look_further() {
    if (lookahead_allowance_ == 0) return false;
    --lookahead_allowance_;
    return true;
  }

  // ---- Building.

  template <class T>
  const T* make(const T& node) {
    return arena_.make(node);
  }
  template <class Record>
  Sparse<Record> sparse(const Record& comments) {
    return {comments, arena_};
  }
  template <class T>
  ListBuilder<T> new_list() {
    return ListBuilder<T>(lists_);
  }

  // An expression without operands.
  template <class T>
  const Expr* leaf_expr(const T& node, TextRange range) {
    if constexpr (held_in_place<T>) {
      return make(Expr{node, 1, range});
    } else {
      return make(Expr{make(node), 1, range});
    }
  }
  // A copy of an expression just made, for a caller that holds it in place; the arena takes the original back.
  Expr held_expr(const Expr* made) {
    const Expr copy = *made;
    arena_.take_back(made);
    return copy;
  }
  // An expression from `start` to the last token consumed; it fails when the tree gets too high.
  template <class T>
  Parsed<const Expr*> expr_at(const T& node, std::uint32_t start) {
    return expr_over_operands(make(node), start);
  }

  // ---- Taking comments. What a reader does not take stays pending for the next node.

  // Everything pending, and the comments before the current token.
  Comments take_dangling() { return has_comments() ? take_since(0) : Comments{}; }
  // The comments between the previous token and the current one.
  Comments take_gap() { return has_comments() ? take_since_consumed() : Comments{}; }
  Comments gap_before(Sym symbol) { return at(symbol) ? take_gap() : Comments{}; }
  Comments gap_before(Kw keyword) { return at(keyword) ? take_gap() : Comments{}; }

  // Requires the symbol and returns the gap before it.
  Parsed<Comments> expect_after_gap(Sym symbol) {
    const Comments gap = gap_before(symbol);
    TRY(expect_sym(symbol));
    return gap;
  }
  // Skips a token and returns the gap after it.
  Comments skip_and_take_gap() {
    skip();
    return take_gap();
  }
  // Skips a token and returns the gaps on both sides.
  LabelComments skip_between_gaps() { return {take_gap(), skip_and_take_gap()}; }
  Parsed<LabelComments> expect_between_gaps(Sym symbol) {
    if (!at(symbol)) return expected(spelling(symbol));
    return skip_between_gaps();
  }

  // `take_around` takes the trailing comments that became pending since `comment_mark`, then those before the
  // current token. Older ones stay for the enclosing node.
  std::uint32_t comment_mark() const { return place_.trailing ? place_.trailing->count : 0; }
  Comments take_around(std::uint32_t mark) { return has_comments() ? take_above(mark) : Comments{}; }
  LabelComments skip_between(std::uint32_t mark) {
    const Comments before = take_around(mark);
    skip();
    return {before, take_around(mark)};
  }

  // The pending trailing comments as one, or null.
  const Comment* take_trailing() { return place_.trailing ? merge_trailing() : nullptr; }

  // At the first token of a node.
  Meta take_meta() {
    const Comments leading = take_dangling();
    Meta meta(leading.empty() ? current().blank_before() : leading.front().blank_before);
    meta.change(&Surroundings::leading_comments, leading, arena_);
    return meta;
  }
  // The pending trailing comments as the trailing comment of a node.
  void take_trailing_into(Meta& meta) { meta.change(&Surroundings::trailing_comment, take_trailing(), arena_); }
  void take_attrs(Meta& meta) {
    if (at(TokenKind::Attribute)) take_attribute_run(meta);
  }
  // At the `,` or the closer after a node: its trailing comment and all that dangle become its closing comments.
  void take_before(Meta& meta) {
    if (meta->trailing_comment || has_comments()) take_closing(meta);
  }
  // Consumes the `,` after a list element, if there is one, and gives the element the comments on both sides.
  bool eat_comma_after(Meta& meta) {
    if (!at(Sym::Comma)) return false;
    take_before(meta);
    skip();
    take_trailing_into(meta);
    return true;
  }

  Comments concat(Comments first, Comments second);

  // ---- Text that is kept as it stands. The comments inside it are no longer pending.

  // From `first` to the last token consumed; empty when that lies before `first`.
  RawText verbatim_since(const Token& first);
  // Goes to `end`, forwards or backwards, and returns the text from `first` up to it.
  RawText capture(const Token& first, const Token& end);
  // Of the comments on the way only the one that trails `last` becomes pending.
  void jump_past(const Token& last);
  // Passes the bracket group that opens here. Only for text that is then kept as it stands.
  Parsed<void> skip_balanced();
  // Passes the next `;` outside brackets. Likewise.
  Parsed<void> skip_to_semi();

  // ---- Trying a reading.

  // What `read` returns. When it fails nothing is left of the attempt, except in the counters.
  template <class Read>
  auto attempt(const Read& read) -> std::optional<typename decltype(read())::value_type> {
    const Rewind rewind{place_, diagnostic_count(), chain_, open_conditionals_, clean_items_};
    if (const auto result = read()) return *result;
    rewind_to(rewind);
    return std::nullopt;
  }

  const TokenList& tokens_;
  base::Arena& arena_;
  Brackets brackets_;
  UnitEnds unit_ends_;
  ListPool lists_;
  std::uint32_t open_conditionals_ = 0;  // the `ifdef items whose `endif has not come yet

 private:
  // A stack of pending comments, the newest on top. Entries never change, so a checkpoint need not copy them.
  struct Pending {
    const Comment* comment;
    const Pending* below;
    std::uint32_t count;  // with those below
  };

  struct Place {
    const Token* token;
    const Pending* leading = nullptr;
    const Pending* trailing = nullptr;
    const Token* emptied = nullptr;  // the token whose leading comments have been taken
  };

  struct Rewind {
    Place place;
    std::size_t diagnostic_count;
    std::uint32_t chain;
    std::uint32_t open_conditionals;
    std::uint32_t clean_items;
  };

  // A finished expression that is not yet known to be an operand.
  struct Subtree {
    std::uint32_t start;
    std::uint16_t height;
  };

  std::uint32_t consumed_end() const { return place_.token == first_ ? 0 : end_of(previous()); }
  bool has_comments() const { return place_.trailing || place_.leading || current().has_comments(); }

  std::unexpected<const Failure*> chain_too_long() { return make_error("expression chain too long (limit 1024)"); }
  Parsed<const Expr*> expr_over_operands(ExprKind kind, std::uint32_t start);
  void rewind_to(const Rewind& rewind);
  void add_diagnostic(std::string message, TextRange range, LineCol at);

  void hold_comments();
  void hold(const Pending*& stack, const Comment& comment);
  void gather(const Pending*& stack, const Pending* rest);
  Comments take_leading_here();
  Comments finish_gathering();
  Comments take_since(std::uint32_t offset);
  // The same from the end of the last token consumed, out of line so that a gap without comments costs no frame.
  Comments take_since_consumed();
  Comments take_above(std::uint32_t mark);
  const Comment* merge_trailing();
  void take_attribute_run(Meta& meta);
  void take_closing(Meta& meta);
  void drop_comments_from(std::uint32_t offset);

  const Token* first_;
  const Token* eof_;
  Place place_;
  Mode mode_;
  std::uint32_t depth_ = 0;
  std::uint32_t chain_ = 0;
  std::size_t lookahead_allowance_;
  std::vector<ParseDiagnostic> diagnostics_;
  std::uint32_t clean_items_ = 0;              // read so far
  std::vector<std::uint32_t> clean_items_at_;  // when each diagnostic was recorded
  std::vector<Subtree> subtrees_;              // in source order
  std::vector<Comment> gathered_;
  base::Arena scratch_;  // pending entries and failures
};

}  // namespace vlog_parser::parser
