#include "tarvex_server/features/on_type.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/utf8.hpp"
#include "tarvex_server/state/keyword_pairs.hpp"

namespace tarvex_server::features::on_type {
namespace {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

// A keyword's text is its spelling.
bool is_keyword(const Token* token, std::string_view word) {
  return token && token->is(TokenKind::Keyword) && vlog_parser::spelling(token->kw()) == word;
}
bool is_open(const Token& token) {
  return token.is(Sym::LParen) || token.is(Sym::LBracket) || token.is(Sym::LBrace) || token.is(Sym::TickBrace);
}
bool is_close(const Token& token) { return token.is(Sym::RParen) || token.is(Sym::RBracket) || token.is(Sym::RBrace); }
bool closes(const Token& open, const Token& close) {
  if (open.is(Sym::LParen)) return close.is(Sym::RParen);
  if (open.is(Sym::LBracket)) return close.is(Sym::RBracket);
  return close.is(Sym::RBrace);
}
bool is_any(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

enum class State : std::uint8_t {
  Statement,    // at the start of a statement
  AfterScope,   // right after a keyword that opened or closed a scope
  Label,        // after the `:` of a block label
  Condition,    // expecting the parenthesised condition
  InCondition,  // inside it
  Body,         // expecting the body of a pending statement
  Timing,       // after `#` or `@`
  InTiming,     // inside the brackets of a timing control
  InStatement,  // inside an ordinary statement
};

struct Entry {
  bool scope = false;
  std::span<const std::string_view> closers;
  bool opaque = false;
  bool is_case = false;
  bool brace = false;      // a constraint block or set, which `}` closes
  bool else_body = false;  // a `begin` that took the place of an `else`'s body
  bool from_else = false;  // a pending body pushed by `else`
};

// An open bracket. When it ends its line it opens a list, laid out one entry per line, each `depth` levels deeper
// than `base`, the level of the line that the list belongs to, and its closing bracket back at `base`.
struct Bracket {
  const Token* open = nullptr;
  std::optional<std::uint32_t> base;  // none where the layout of the inside is not known
  std::uint32_t depth = 1;
  bool ends_line = false;
};

class Scan {
 public:
  // `header_lists` is how many levels deeper than its line a unit's header or an instance lays its lists out.
  explicit Scan(std::uint32_t header_lists) : header_lists_(header_lists) {}

  void feed(std::span<const Token> tokens, std::size_t index) {
    step(tokens, index);
    previous_ = &tokens[index];
  }
  // When a later line starts: a bracket fed last ends its line.
  void end_line() {
    if (!brackets_.empty() && previous_ == brackets_.back().open) brackets_.back().ends_line = true;
  }
  // Before the first token of a line is fed. Only lines inside brackets need their level.
  void start_line(const Token& first) {
    line_first_ = &first;
    line_level_ = brackets_.empty() ? std::nullopt : level(&first);
  }
  std::optional<std::uint32_t> level(const Token* next) const;

 private:
  void step(std::span<const Token> tokens, std::size_t index);
  void pop_pending(std::size_t from_top);
  void pop_pending() { pop_pending(stack_.size()); }
  // A `begin`, a `fork` or a constraint set, which takes the place of a pending body.
  void open_block(Entry entry);
  void close_scope(std::size_t at, const Token* next);
  std::optional<std::size_t> open_brace() const;
  bool in_constraint() const;
  std::uint32_t dedented(const Token* next) const;
  std::optional<std::uint32_t> statement_base(std::span<const Token> tokens) const;
  void open_bracket(std::span<const Token> tokens, std::size_t index, std::optional<std::uint32_t> base);
  bool opens_list(std::span<const Token> tokens, std::size_t index) const;
  std::uint32_t list_depth(std::span<const Token> tokens, std::size_t index) const;
  std::optional<std::uint32_t> level_in_brackets(const Token* next) const;

  std::uint32_t header_lists_ = 1;
  std::vector<Entry> stack_;
  std::vector<Bracket> brackets_;
  State state_ = State::Statement;
  std::uint32_t count_ = 0;
  bool case_condition_ = false;
  bool prototype_ = false;
  bool assertion_ = false;
  std::size_t assertion_height_ = 0;
  const Token* previous_ = nullptr;
  const Token* line_first_ = nullptr;        // the first token of the line being read
  std::optional<std::uint32_t> line_level_;  // and the level of that line
  std::size_t statement_ = 0;                // the index of the first token of the statement being read
  std::uint32_t statement_level_ = 0;
  bool header_ = false;       // between the keyword of a unit, function or task and the `;` that ends its header
  bool port_header_ = false;  // and that unit is a module, an interface or a program
  bool constraint_ = false;   // after `constraint`, before its block
};

// Removes pending bodies downwards from the entry below `end`.
void Scan::pop_pending(std::size_t end) {
  std::size_t keep = end;
  while (keep > 0 && !stack_[keep - 1].scope) --keep;
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(keep), stack_.begin() + static_cast<std::ptrdiff_t>(end));
}

void Scan::open_block(Entry entry) {
  if (state_ == State::Body && !stack_.empty()) {
    entry.else_body = stack_.back().from_else;
    stack_.pop_back();
  }
  stack_.push_back(entry);
}

// Removes the scope at `at` and all above it.
void Scan::close_scope(std::size_t at, const Token* next) {
  const bool else_body = stack_[at].else_body;
  stack_.resize(at);
  if (!(is_keyword(next, "else") && !else_body)) pop_pending();
}

// The nearest constraint block or set.
std::optional<std::size_t> Scan::open_brace() const {
  for (std::size_t at = stack_.size(); at-- > 0;) {
    if (stack_[at].brace) return at;
  }
  return std::nullopt;
}

// Whether the innermost scope is a constraint block or set.
bool Scan::in_constraint() const {
  const auto scope = std::ranges::find_if(stack_.rbegin(), stack_.rend(), &Entry::scope);
  return scope != stack_.rend() && scope->brace;
}

std::uint32_t Scan::dedented(const Token* next) const {
  if (next && next->is(Sym::RBrace)) {
    if (const std::optional<std::size_t> brace = open_brace()) return static_cast<std::uint32_t>(*brace);
  }
  if (next && state::pairs::is_closer(next->kw())) {
    for (std::size_t at = stack_.size(); at-- > 0;) {
      const Entry& entry = stack_[at];
      if (entry.scope && std::ranges::find(entry.closers, vlog_parser::spelling(next->kw())) != entry.closers.end())
        return static_cast<std::uint32_t>(at);
    }
  }
  return static_cast<std::uint32_t>(stack_.size());
}

// Whether the formatter lays out what the bracket holds as a list: the parameters, ports and arguments of a header,
// of a call or an instance, a concatenation and the other braces. The brackets of an expression, an index or a
// macro's arguments, which are kept as written, are not.
bool Scan::opens_list(std::span<const Token> tokens, std::size_t index) const {
  const Token& token = tokens[index];
  if (index == 0 || tokens[index - 1].is_macro()) return false;
  if (token.is(Sym::LBrace) || token.is(Sym::TickBrace)) return true;
  if (!token.is(Sym::LParen)) return false;
  const Token& before = tokens[index - 1];
  // A further instance of a statement, `, u2 (`, moves to a line of its own.
  if (brackets_.empty() && before.is(TokenKind::Ident) && index >= 2 && tokens[index - 2].is(Sym::Comma)) return false;
  return header_ || before.is(TokenKind::Ident) || before.is(TokenKind::SystemIdent) || before.is(Sym::Hash) ||
         is_keyword(&before, "new");
}

// The lists of a module's header and of an instance may stand deeper than the others.
std::uint32_t Scan::list_depth(std::span<const Token> tokens, std::size_t index) const {
  if (header_lists_ == 1 || !tokens[index].is(Sym::LParen)) return 1;
  if (header_ && port_header_) return header_lists_;
  const Token& first = tokens[statement_];
  if (!first.is(TokenKind::Ident) || first.is_macro() || index < statement_ + 2) return 1;
  const Token& before = tokens[index - 1];
  // `sub #(`, `sub u (` and `sub #(...) u (`
  const bool instance = index == statement_ + 2 ? before.is(Sym::Hash) || before.is(TokenKind::Ident)
                                                : tokens[statement_ + 1].is(Sym::Hash) && before.is(TokenKind::Ident) &&
                                                      tokens[index - 2].is(Sym::RParen);
  return instance ? header_lists_ : 1;
}

// The level of the statement being read, on a line where the formatter keeps it: a header, the statement's first
// line, or a line that begins by closing one of its lists. A statement continued on a line of its own may move.
std::optional<std::uint32_t> Scan::statement_base(std::span<const Token> tokens) const {
  if (header_ || line_first_ == &tokens[statement_]) return statement_level_;
  if (line_first_ && is_close(*line_first_) && line_level_ == statement_level_) return statement_level_;
  return std::nullopt;
}

void Scan::open_bracket(std::span<const Token> tokens, std::size_t index, std::optional<std::uint32_t> base) {
  brackets_.push_back({.open = &tokens[index],
                       .base = opens_list(tokens, index) ? base : std::nullopt,
                       .depth = list_depth(tokens, index)});
}

// A line inside brackets is known only in a list that ends its first line, where it starts an entry or closes the
// list.
std::optional<std::uint32_t> Scan::level_in_brackets(const Token* next) const {
  if (std::ranges::any_of(brackets_, [](const Bracket& bracket) { return !bracket.base || !bracket.ends_line; }))
    return std::nullopt;
  const Bracket& inner = brackets_.back();
  if (next && is_close(*next)) return closes(*inner.open, *next) ? inner.base : std::nullopt;
  const bool entry_starts = previous_ == inner.open || previous_->is(Sym::Comma) ||
                            previous_->is(TokenKind::Directive) ||
                            (previous_->is(Sym::Semi) && !inner.open->is(Sym::LParen));
  if (!entry_starts) return std::nullopt;
  return *inner.base + inner.depth;
}

std::optional<std::uint32_t> Scan::level(const Token* next) const {
  if (assertion_) return std::nullopt;
  if (std::ranges::any_of(stack_, [](const Entry& entry) { return entry.scope && entry.opaque; })) return std::nullopt;
  if (!brackets_.empty()) return level_in_brackets(next);
  const bool symbol = next && next->is(TokenKind::Symbol) && !(next->is(Sym::RBrace) && open_brace());
  if (state_ == State::Statement || state_ == State::AfterScope) {
    if (symbol) return std::nullopt;
    return dedented(next);
  }
  if (state_ == State::Body) {
    if (symbol || is_keyword(next, "begin")) return std::nullopt;
    return dedented(next);
  }
  return std::nullopt;
}

void Scan::step(std::span<const Token> tokens, std::size_t index) {
  const Token& token = tokens[index];
  const Token* next = index + 1 < tokens.size() ? &tokens[index + 1] : nullptr;
  const auto push_pending = [&](bool from_else) { stack_.push_back({.from_else = from_else}); };
  const auto bracket_count = [&] {
    if (is_open(token)) ++count_;
    if (is_close(token) && count_ > 0) --count_;
  };
  const auto finish = [&] {
    if (assertion_ && stack_.size() <= assertion_height_ && brackets_.empty() &&
        (state_ == State::Statement || state_ == State::AfterScope) && !is_keyword(next, "else"))
      assertion_ = false;
  };
  if (!brackets_.empty()) {
    if (is_open(token)) {
      // A list inside a list stands at the level of its line.
      open_bracket(tokens, index, line_level_);
    } else if (is_close(token)) {
      brackets_.pop_back();
      if (brackets_.empty()) state_ = State::InStatement;
    }
    return;
  }
  if (!header_ && (state_ == State::Statement || state_ == State::AfterScope || state_ == State::Body)) {
    statement_ = index;
    statement_level_ = static_cast<std::uint32_t>(stack_.size());
  }
  if (state_ == State::InCondition) {
    bracket_count();
    if (count_ == 0) {
      if (case_condition_) {
        state_ = State::Statement;
      } else {
        push_pending(false);
        state_ = State::Body;
      }
    }
    return finish();
  }
  if (state_ == State::Timing) {
    if (is_open(token)) {
      state_ = State::InTiming;
      count_ = 1;
    } else {
      state_ = State::Body;
    }
    return finish();
  }
  if (state_ == State::InTiming) {
    bracket_count();
    if (count_ == 0) state_ = State::Body;
    return finish();
  }
  switch (token.kind()) {
    case TokenKind::SystemIdent:
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::Eof:
      state_ = State::InStatement;
      return finish();
    case TokenKind::Attribute:
      return finish();
    case TokenKind::Directive:
      state_ = state_ == State::Body ? State::InStatement : State::Statement;
      return finish();
    case TokenKind::Ident:
      if (token.is_macro() && (state_ == State::Statement || state_ == State::AfterScope || state_ == State::Body)) {
        pop_pending();
        state_ = State::Statement;
      } else {
        state_ = state_ == State::Label ? State::Statement : State::InStatement;
      }
      return finish();
    case TokenKind::Keyword:
      break;
    case TokenKind::Symbol: {
      const std::string_view text = vlog_parser::spelling(token.sym());
      if (token.is(Sym::TickBrace)) {
        open_bracket(tokens, index, statement_base(tokens));
        state_ = State::InStatement;
      } else if (text.size() > 1) {
        state_ = State::InStatement;
      } else if (text == ";") {
        if (!prototype_) header_ = false;  // an import in a header ends with `;` too
        prototype_ = false;
        constraint_ = false;
        if (is_keyword(next, "else")) {
          if (!stack_.empty() && !stack_.back().scope) {
            const Entry removed = stack_.back();
            stack_.pop_back();
            if (removed.from_else && !stack_.empty()) pop_pending();
          }
        } else {
          pop_pending();
        }
        state_ = State::Statement;
      } else if (text == ":" && state_ == State::AfterScope) {
        state_ = State::Label;
      } else if (text == ":" && !stack_.empty() && stack_.back().scope && stack_.back().is_case) {
        push_pending(false);
        state_ = State::Body;
      } else if (state_ == State::Condition) {
        if (text == "(") {
          state_ = State::InCondition;
          count_ = 1;
        } else {
          if (text == "[" || text == "{") open_bracket(tokens, index, std::nullopt);
          state_ = State::InStatement;
        }
      } else if (text == "#" || text == "@") {
        if (state_ == State::Statement || state_ == State::AfterScope) push_pending(false);
        state_ = state_ == State::InStatement || state_ == State::Label ? State::InStatement : State::Timing;
      } else if (text == "{" && constraint_) {
        constraint_ = false;
        stack_.push_back({.scope = true, .brace = true});
        state_ = State::AfterScope;
      } else if (text == "{" && in_constraint() &&
                 (state_ == State::Body || (previous_ && previous_->is(Sym::Arrow)))) {
        open_block({.scope = true, .brace = true});
        state_ = State::AfterScope;
      } else if (const std::optional<std::size_t> brace = text == "}" ? open_brace() : std::nullopt) {
        close_scope(*brace, next);
        state_ = State::AfterScope;
      } else {
        if (is_open(token)) open_bracket(tokens, index, statement_base(tokens));
        state_ = State::InStatement;
      }
      return finish();
    }
  }

  const std::string_view word = vlog_parser::spelling(token.kw());  // only a keyword comes here
  if (is_any(word, {"pure", "extern", "import", "export", "typedef"})) {
    prototype_ = true;
    state_ = State::InStatement;
  } else if (is_any(word, {"assert", "assume", "expect", "cover", "restrict"})) {
    assertion_ = true;
    assertion_height_ = stack_.size();
    state_ = State::InStatement;
  } else if (state::pairs::is_closer(token.kw())) {
    for (std::size_t at = stack_.size(); at-- > 0;) {
      const Entry& entry = stack_[at];
      if (!entry.scope || std::ranges::find(entry.closers, word) == entry.closers.end()) continue;
      close_scope(at, next);
      break;
    }
    state_ = State::AfterScope;
  } else if (const auto closers = prototype_ ? std::nullopt : state::pairs::opens_scope_at(tokens, index)) {
    Entry entry{.scope = true,
                .closers = *closers,
                .opaque = is_any(word, {"table", "config", "specify", "checker", "property", "sequence", "primitive"}),
                .is_case = is_any(word, {"case", "casex", "casez", "randcase"})};
    if (word == "begin" || word == "fork") {
      open_block(entry);
    } else {
      stack_.push_back(entry);
    }
    if (!is_any(word, {"begin", "fork", "generate", "case", "casex", "casez", "randcase"})) {
      header_ = true;
      port_header_ = is_any(word, {"module", "macromodule", "interface", "program"});
    }
    if (entry.is_case) {
      state_ = State::Condition;
      case_condition_ = true;
    } else {
      state_ = State::AfterScope;
    }
  } else if (is_any(word, {"if", "for", "foreach", "while", "repeat"})) {
    state_ = State::Condition;
    case_condition_ = false;
  } else if (word == "else") {
    if (is_keyword(next, "if")) {
      state_ = State::InStatement;
    } else {
      push_pending(true);
      state_ = State::Body;
    }
  } else if (is_any(word, {"always", "always_comb", "always_ff", "always_latch", "initial", "final", "forever"})) {
    push_pending(false);
    state_ = State::Body;
  } else if (word == "constraint") {
    constraint_ = true;
    state_ = State::InStatement;
  } else {
    state_ = State::InStatement;
  }
  finish();
}

bool strictly_inside(vlog_parser::TextRange range, std::uint32_t offset) {
  return range.start < offset && offset < range.end;
}

std::uint32_t line_start(const state::Document& document, std::uint32_t offset) {
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  return *std::prev(std::ranges::upper_bound(starts, offset));
}

std::uint32_t line_of(const state::Document& document, std::uint32_t offset) {
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, offset) - starts.begin()) - 1;
}

bool is_header_keyword(const Token& token) {
  return token.is(TokenKind::Keyword) &&
         is_any(vlog_parser::spelling(token.kw()),
                {"if", "for", "else", "while", "final", "repeat", "always", "unique", "foreach", "forever", "initial",
                 "unique0", "priority", "always_ff", "always_comb", "always_latch"});
}

// Byte ranges between an `ifdef` with an `else` branch and its `endif`.
std::vector<vlog_parser::TextRange> conditional_regions(const vlog_parser::TokenList& tokens) {
  struct Open {
    std::uint32_t start;
    bool alternative;
  };
  std::vector<Open> open;
  std::vector<vlog_parser::TextRange> regions;
  for (const Token& token : tokens) {
    const std::string_view text = tokens.text(token);
    const std::string_view word = text.substr(0, text.find_first_of(" \t\r\n"));
    if (word == "`ifdef" || word == "`ifndef") {
      open.push_back({token.start(), false});
    } else if ((word == "`else" || word == "`elsif") && !open.empty()) {
      open.back().alternative = true;
    } else if (word == "`endif" && !open.empty()) {
      if (open.back().alternative) regions.push_back({open.back().start, tokens.end_of(token)});
      open.pop_back();
    }
  }
  const std::uint32_t last = tokens.tokens.empty() ? 0 : tokens.end_of(tokens.tokens.back());
  for (const Open& left : open) {
    if (left.alternative) regions.push_back({left.start, last});
  }
  return regions;
}

}  // namespace

std::optional<std::uint32_t> level_at(const state::Document& document, std::uint32_t offset,
                                      std::uint32_t header_lists) {
  const std::span<const Token> tokens = document.tokens.tokens;
  if (tokens.empty()) {
    if (base::trim(document.text()).empty()) return 0;
    return std::nullopt;
  }
  Scan scan(header_lists);
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  std::uint32_t line = 0;
  std::uint32_t later = 0;  // where the line after that of the last token fed starts; 0 before the first
  std::size_t at = 0;
  for (; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    for (const vlog_parser::Comment& comment : document.tokens.leading(token)) {
      if (strictly_inside(comment.range, offset)) return std::nullopt;
    }
    if (const vlog_parser::Comment* trailing = document.tokens.trailing(token);
        trailing && strictly_inside(trailing->range, offset))
      return std::nullopt;
    if (token.is(TokenKind::Eof) || token.start() >= offset) break;
    if (strictly_inside(document.tokens.range_of(token), offset)) return std::nullopt;
    if (token.start() >= later) {
      scan.end_line();
      line = document.line_index.line_from(token.start(), line);
      later = line + 1 < starts.size() ? starts[line + 1] : std::numeric_limits<std::uint32_t>::max();
      scan.start_line(token);
    }
    scan.feed(tokens, at);
  }
  if (at > 0 && offset >= later) scan.end_line();
  const Token* next = nullptr;
  if (at < tokens.size() && !tokens[at].is(TokenKind::Eof) &&
      line_of(document, tokens[at].start()) == line_of(document, offset))
    next = &tokens[at];
  return scan.level(next);
}

namespace auto_end {

std::string line_indent(const state::Document& document, std::uint32_t offset) {
  const std::string_view text = document.text();
  offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  std::uint32_t end = line_start(document, offset);
  const std::uint32_t start = end;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(start, end - start));
}

bool starts_line_at(const state::Document& document, std::uint32_t offset, std::string_view indent) {
  if (offset > document.text().size()) return false;
  const std::uint32_t start = line_start(document, offset);
  return document.text().substr(start, offset - start) == indent;
}

std::string owner_indent(const state::Document& document, std::size_t index) {
  const std::span<const Token> tokens = document.tokens.tokens;
  if (index >= tokens.size()) return {};
  std::size_t earliest = index;
  bool header = false;
  for (std::size_t at = index; at-- > 0;) {
    const Token& token = tokens[at];
    if (header) {
      if (!(token.is(TokenKind::Keyword) &&
            is_any(vlog_parser::spelling(token.kw()), {"else", "unique", "unique0", "priority"})))
        break;
      earliest = at;
      continue;
    }
    if (token.is(Sym::RParen)) {
      std::size_t depth = 0;
      std::optional<std::size_t> open;
      for (std::size_t back = at + 1; back-- > 0;) {
        if (tokens[back].is(Sym::RParen)) ++depth;
        if (tokens[back].is(Sym::LParen) && --depth == 0) {
          open = back;
          break;
        }
      }
      if (!open) break;
      earliest = *open;
      at = *open;
      continue;
    }
    const bool timing = token.is(Sym::Hash) || token.is(Sym::At) ||
                        (at > 0 && (tokens[at - 1].is(Sym::Hash) || tokens[at - 1].is(Sym::At)));
    if (timing) {
      earliest = at;
    } else if (is_header_keyword(token)) {
      earliest = at;
      header = true;
    } else {
      break;
    }
  }
  return line_indent(document, tokens[earliest].start());
}

bool owes_an_end(const state::Document& document, std::size_t index, std::string_view owner) {
  const std::span<const Token> tokens = document.tokens.tokens;
  if (index >= tokens.size()) return false;
  const vlog_parser::TextRange begin = document.tokens.range_of(tokens[index]);
  const state::pairs::ScopeAnalysis& analysis = document.keyword_pairs();
  const std::string own = line_indent(document, begin.start);
  for (const state::pairs::Pair& pair : analysis.pairs) {
    if (pair.open == begin &&
        (starts_line_at(document, pair.close.start, owner) || starts_line_at(document, pair.close.start, own)))
      return false;
  }
  const std::vector<vlog_parser::TextRange> regions = conditional_regions(document.tokens);
  return std::ranges::any_of(analysis.open_openers, [&](const state::pairs::Unmatched& open) {
    if (open.keyword != "begin" || open.range.start > begin.start) return false;
    return std::ranges::none_of(regions, [&](vlog_parser::TextRange region) {
      return region.start <= open.range.start && region.end > open.range.start;
    });
  });
}

bool begin_owes_an_end(const state::Document& document, std::size_t index) {
  return owes_an_end(document, index, owner_indent(document, index));
}

}  // namespace auto_end

namespace {

// The Enter that follows a `begin`, when it owes an `end`.
std::optional<std::vector<Edit>> close_begin(const state::Document& document, std::uint32_t caret, Layout layout) {
  const std::uint32_t width = layout.indent_width;
  const std::string_view text = document.text();
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  const std::uint32_t line = line_of(document, caret);
  const std::uint32_t start = starts[line];
  if (start == 0 || text[start - 1] != '\n') return std::nullopt;
  const std::size_t feed = text.find('\n', start);
  const std::uint32_t end =
      feed == std::string_view::npos ? static_cast<std::uint32_t>(text.size()) : static_cast<std::uint32_t>(feed);
  std::uint32_t blanks = start;
  while (blanks < end && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
  if (text.substr(blanks, end - blanks).find_first_not_of('\r') != std::string_view::npos) return std::nullopt;
  if (caret > blanks) return std::nullopt;
  const std::string_view break_text = start >= 2 && text[start - 2] == '\r' ? "\r\n" : "\n";

  const std::span<const Token> tokens = document.tokens.tokens;
  const std::size_t before = state::first_token_from(tokens, start);
  if (before == 0) return std::nullopt;
  const std::size_t last = before - 1;
  std::size_t begin = last;
  if (tokens[last].is(TokenKind::Ident) && last >= 2 && tokens[last - 1].is(Sym::Colon)) begin = last - 2;
  if (!is_keyword(&tokens[begin], "begin")) return std::nullopt;
  if (line_of(document, tokens[begin].start()) + 1 != line || line_of(document, tokens[last].start()) + 1 != line)
    return std::nullopt;
  const std::string owner = auto_end::owner_indent(document, begin);
  if (!auto_end::owes_an_end(document, begin, owner)) return std::nullopt;

  std::string body;
  if (owner.find('\t') != std::string::npos) {
    body = owner + "\t";
  } else if (const auto level = level_at(document, blanks, layout.header_lists);
             level && std::size_t{*level} * width > owner.size()) {
    body = std::string(std::size_t{*level} * width, ' ');
  } else {
    body = owner + std::string(width, ' ');
  }
  const std::string closing = owner + "end";
  std::vector<Edit> edits;
  if (end < text.size()) {
    if (text.substr(start, blanks - start) != body) edits.push_back({start, blanks, body});
    edits.push_back({end + 1, end + 1, closing + std::string(break_text)});
  } else {
    edits.push_back({start, end, body + std::string(break_text) + closing});
  }
  return edits;
}

std::vector<Edit> indent_new_line(const state::Document& document, std::uint32_t caret, Layout layout) {
  const std::string_view text = document.text();
  const std::uint32_t start = document.line_index.line_starts()[line_of(document, caret)];
  if (start == 0 || text[start - 1] != '\n') return {};
  std::uint32_t blanks = start;
  while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
  if (caret > blanks) return {};
  const std::optional<std::uint32_t> level = level_at(document, blanks, layout.header_lists);
  if (!level) return {};
  const std::string indent(std::size_t{*level} * layout.indent_width, ' ');
  if (text.substr(start, blanks - start) == indent) return {};
  return {{start, blanks, indent}};
}

}  // namespace

std::vector<Edit> after_line_break(const state::Document& document, std::uint32_t caret, Layout layout, bool auto_end) {
  if (caret > document.text().size()) return {};
  if (auto_end) {
    if (std::optional<std::vector<Edit>> closed = close_begin(document, caret, layout)) return *closed;
  }
  return indent_new_line(document, caret, layout);
}

}  // namespace tarvex_server::features::on_type
