// Everything a rule may read about one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vlog_linter/literal.hpp"
#include "vlog_linter/regex.hpp"
#include "vlog_linter/syntax.hpp"
#include "vlog_linter/visit.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"

namespace base {
class Path;
}
namespace vlog_semantic {
struct Semantics;
}

namespace vlog_linter {

class MentionOracle;
class RuleOptions;
struct Rule;
struct Signals;

// A text made ready for linting, for callers that do not hold its tokens and tree already.
struct ParsedSource {
  TokenList tokens;  // none at all when the text does not lex; the tree is then one error item
  ast::SourceFile tree;
  vlog_parser::LineIndex lines;
  std::optional<vlog_parser::LexError> lex_error;
  std::size_t parse_errors = 0;
  std::vector<vlog_parser::ParseDiagnostic> diagnostics;  // of the parse; none when the text does not lex

  // Keeps its own copy of the text.
  static ParsedSource parse(std::string_view text);
  // The same without a copy: `text` must stay as it is while the source, or anything taken from its tokens or tree,
  // is in use.
  static ParsedSource parse_in_place(const std::string& text);

  std::string_view text() const { return tree.text(); }
};

// What it points to is borrowed, and optional.
struct LintSettings {
  const base::Path* path = nullptr;  // null for a text without a name
  const RuleOptions* options = nullptr;
  const MentionOracle* oracle = nullptr;  // null when the run cannot see the project
  std::uint64_t indent = 2;
  std::uint64_t line_length = 100;
};

// Walks a range that gives each element by its position (`size()` and `operator[]`), as the algorithms of <ranges>
// expect of a forward iterator. It holds its own copy of the range, a view, so it outlives the range it came from.
template <class Range>
struct PositionIterator {
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<decltype(std::declval<const Range&>()[0])>;

  Range range;
  std::size_t at = 0;

  decltype(auto) operator*() const { return range[at]; }
  PositionIterator& operator++() {
    ++at;
    return *this;
  }
  PositionIterator operator++(int) {
    const PositionIterator before = *this;
    ++at;
    return before;
  }
  bool operator==(const PositionIterator& other) const { return at == other.at; }
};

// Each line of a text without its line feed, worked out from the line starts as it is read. A carriage return
// belongs to the line.
class LineRanges {
 public:
  using Iterator = PositionIterator<LineRanges>;

  LineRanges() = default;
  // `starts` begins with 0; the last line ends at `end`.
  LineRanges(std::span<const std::uint32_t> starts, std::uint32_t end) : starts_(starts), end_(end) {}

  std::size_t size() const { return starts_.size(); }
  // Of the 0-based line.
  TextRange operator[](std::size_t line) const {
    return {starts_[line], line + 1 < starts_.size() ? starts_[line + 1] - 1 : end_};
  }

  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

 private:
  std::span<const std::uint32_t> starts_;
  std::uint32_t end_ = 0;
};

// Nodes from all over the tree, iterated as references; a range for the algorithms of <ranges>.
template <class T>
class Nodes {
 public:
  using Iterator = PositionIterator<Nodes>;

  Nodes() = default;
  explicit Nodes(std::span<const T* const> nodes) : nodes_(nodes) {}

  Nodes without_first() const { return Nodes(nodes_.subspan(1)); }

  std::size_t size() const { return nodes_.size(); }
  const T& operator[](std::size_t at) const { return *nodes_[at]; }

  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

 private:
  std::span<const T* const> nodes_;
};

struct ScopedItem {
  const ast::Item* item;
  ItemScope scope;
};

// Borrows all that it is given. Each fact is worked out when a rule first asks for it and then shared by all
// rules, so a context belongs to one thread.
class LintContext {
 public:
  explicit LintContext(const ParsedSource& source, const LintSettings& settings = {});
  // `semantics` is the model of this very tree, if the caller has it; `diagnostics` are those of the tolerant parse
  // that made it.
  LintContext(const TokenList& tokens, const ast::SourceFile& tree, const vlog_parser::LineIndex& lines,
              const vlog_semantic::Semantics* semantics, std::span<const vlog_parser::ParseDiagnostic> diagnostics,
              const LintSettings& settings);
  ~LintContext();

  std::string_view text() const { return tree_.text(); }
  const TokenList& tokens() const { return tokens_; }
  const ast::SourceFile& tree() const { return tree_; }
  const vlog_parser::LineIndex& lines() const { return lines_; }

  const base::Path* path() const { return settings_.path; }
  // In lower case and without the dot; empty when there is none.
  std::string extension() const;
  const MentionOracle* oracle() const { return settings_.oracle; }
  // Both at least 1.
  std::uint64_t indent() const { return settings_.indent; }
  std::uint64_t line_length() const { return settings_.line_length; }

  bool lexed() const { return tokens_.size() != 0; }
  // No item and no statement was skipped. After a broken header the parser reads the body as something else.
  bool parsed_cleanly() const;
  // Nor did the parse report anything: a connection list with a comma too many leaves no mark in the tree.
  bool parsed_without_errors() const { return diagnostics_.empty() && parsed_cleanly(); }
  // Whether the parse went wrong neither in the module at the file level that holds the offset nor anywhere outside
  // the modules: nothing was skipped there, and no diagnostic begins there. An offset outside every module is clean
  // only in a file without errors. A missing `end` leaves no mark in the tree: the parser reports it and reads on as
  // if it stood there, so the statements after it may belong to another block.
  bool parsed_cleanly_at(std::uint32_t offset) const;

  // What `visit::items` reaches, and the statements of those items and of a fragment, each followed by those that
  // `visit::enters` finds inside it. Parents come first.
  Nodes<ast::Item> items() const;
  std::span<const ScopedItem> scoped_items() const;
  Nodes<ast::Stmt> stmts() const;
  // The part of `items` that holds the items inside this one, for a rule that judges one unit.
  Nodes<ast::Item> items_inside(const ast::Item& item) const;
  // The part of `stmts` that holds this statement and those inside it, for a rule that judges one procedure.
  Nodes<ast::Stmt> stmts_within(const ast::Stmt& stmt) const;
  // Every expression of those items and statements that is made of others, each before its operands: the leaves,
  // names, numbers and strings, are left out.
  Nodes<ast::Expr> exprs() const;

  // Each line without its line feed. A carriage return belongs to the line.
  LineRanges line_ranges() const;
  // The tokens of the kinds that a file holds few of, in order: strings, system names, directives, attributes, macro
  // uses, and the keywords of `RareKeywords` in context.cpp (`defparam`, `reg`, `primitive`; a rule that wants another
  // adds it there). A rule that looks only for these reads this list instead of every token.
  Nodes<Token> rare_tokens() const;
  // Ascending. The comments that trail one token are one entry.
  std::span<const Comment* const> comments() const;
  // The string literals, ascending, also those inside directives, macro uses and attributes.
  std::span<const TextRange> string_ranges() const;
  // Where each `ifdef`, `ifndef`, `elsif`, `else` and `endif` directive starts, ascending.
  std::span<const std::uint32_t> conditionals() const;
  // The sized literals whose size and digits are surely their own, in the order of the tokens.
  std::span<const literal::SizedToken> sized_literals() const;
  // The words of all directives, attributes and macro uses, ascending and without repeats: names that the tree
  // does not show, yet may be declared or used there.
  std::span<const std::string_view> raw_words() const;

  const vlog_semantic::Semantics& semantics() const;
  const Signals& signals() const;

  // Each is what the user set, or else the default. The option must be one of the rule's.
  bool option_is_set(const Rule& rule, std::string_view option) const;
  bool option_bool(const Rule& rule, std::string_view option) const;
  std::int64_t option_int(const Rule& rule, std::string_view option) const;
  std::string_view option_text(const Rule& rule, std::string_view option) const;
  std::vector<std::string_view> option_list(const Rule& rule, std::string_view option) const;
  // The compiled value of a pattern option, or of a list of them, in the order of `option_text` or `option_list`;
  // none for a pattern that does not compile. They are compiled once for each configuration.
  std::span<const std::optional<Regex>> option_patterns(const Rule& rule, std::string_view option) const;

 private:
  struct Facts;

  const TokenList& tokens_;
  const ast::SourceFile& tree_;
  const vlog_parser::LineIndex& lines_;
  const vlog_semantic::Semantics* lent_semantics_;
  std::span<const vlog_parser::ParseDiagnostic> diagnostics_;
  LintSettings settings_;
  std::unique_ptr<Facts> facts_;
};

}  // namespace vlog_linter
