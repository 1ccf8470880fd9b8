#include "vlog_linter/context.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <utility>

#include "base/ascii.hpp"
#include "base/path.hpp"
#include "base/rows.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/words.hpp"

namespace vlog_linter {
namespace {

template <class T, class Compute>
const T& once(std::optional<T>& cell, const Compute& compute) {
  if (!cell) cell.emplace(compute());
  return *cell;
}

// The items and statements of a file, flattened. Parents come first, so that what is inside a node follows it in
// a run; the `ends` say where each run ends.
struct Outline {
  base::Rows<const ast::Item*> items;
  base::Rows<std::uint32_t> item_ends;
  base::Rows<ScopedItem> scoped_items;
  base::Rows<const ast::Stmt*> stmts;
  base::Rows<std::uint32_t> stmt_ends;
  bool has_errors = false;
  std::vector<std::uint32_t> error_starts;  // of the items and statements that were skipped

  void add_stmt(const ast::Stmt& stmt) {
    const std::size_t index = stmts.size();
    stmts.push_back(&stmt);
    stmt_ends.push_back(0);
    note_error(stmt);
    if (visit::enters(stmt)) ast::for_each_child_stmt(stmt, [&](const ast::Stmt& child) { add_stmt(child); });
    stmt_ends[index] = static_cast<std::uint32_t>(stmts.size());
  }

  void add_item(ItemScope scope, const ast::Item& item) {
    items.push_back(&item);
    item_ends.push_back(0);
    scoped_items.push_back({&item, scope});
    note_error(item);
    visit::body_stmts(item, [&](const ast::Stmt& stmt) { add_stmt(stmt); });
  }

  template <class Node>
  void note_error(const Node& node) {
    if (!node.template is<ast::ErrorText>()) return;
    has_errors = true;
    error_starts.push_back(node.range.start);
  }
};

Outline outline_of(const ast::SourceFile& tree) {
  Outline outline;
  if (tree.fragment && tree.fragment->is<ast::StmtsFragment>()) {
    for (const ast::Stmt& stmt : tree.fragment->as<ast::StmtsFragment>().stmts) outline.add_stmt(stmt);
  }
  std::vector<std::size_t> open;  // the items whose run has not ended yet
  visit::scoped_items(
      tree.items, ItemScope::File,
      [&](ItemScope scope, const ast::Item& item) {
        open.push_back(outline.items.size());
        outline.add_item(scope, item);
      },
      [&](const ast::Item&) {
        outline.item_ends[open.back()] = static_cast<std::uint32_t>(outline.items.size());
        open.pop_back();
      });
  return outline;
}

// The module at the file level whose range holds the offset, its end included: a parse that ran into the end of the
// text reports it there.
const ast::Item* module_holding(const ast::SourceFile& tree, std::uint32_t offset) {
  const auto after =
      std::ranges::upper_bound(tree.items, offset, {}, [](const ast::Item& item) { return item.range.start; });
  if (after == tree.items.begin()) return nullptr;
  const ast::Item& item = *std::prev(after);
  return item.is<ast::ModuleDecl>() && offset <= item.range.end ? &item : nullptr;
}

// Where the parse went wrong: the modules at the file level that it did not read cleanly, ascending by address, and
// whether it went wrong anywhere outside them.
struct Troubles {
  std::vector<const ast::Item*> modules;
  bool outside_modules = false;
};

Troubles troubles_of(const ast::SourceFile& tree, const Outline& outline,
                     std::span<const vlog_parser::ParseDiagnostic> diagnostics) {
  Troubles troubles;
  const auto place = [&](std::uint32_t offset) {
    if (const ast::Item* module = module_holding(tree, offset)) {
      troubles.modules.push_back(module);
    } else {
      troubles.outside_modules = true;
    }
  };
  std::ranges::for_each(outline.error_starts, place);
  for (const vlog_parser::ParseDiagnostic& diagnostic : diagnostics) place(diagnostic.range.start);
  std::ranges::sort(troubles.modules);
  return troubles;
}

// The positions of a flat list's nodes, in the order of the nodes' addresses: where a node stands, and so where its
// run begins, is one search away, and the table holds an index for each node instead of a copy of its address.
template <class T>
std::vector<std::uint32_t> positions_in(const base::Rows<const T*>& nodes) {
  const auto address = [&](std::uint32_t at) { return nodes[at]; };
  std::vector<std::uint32_t> positions(nodes.size());
  std::iota(positions.begin(), positions.end(), 0u);
  // The nodes of one list stand side by side in the tree, so the flat list is runs of ascending addresses, broken
  // where it enters or leaves a nested list: neighbouring runs are merged until one is left, a pass for each halving.
  std::vector<std::uint32_t> starts{0};
  for (std::uint32_t at = 1; at < nodes.size(); ++at) {
    if (std::less<>()(nodes[at], nodes[at - 1])) starts.push_back(at);
  }
  starts.push_back(static_cast<std::uint32_t>(nodes.size()));
  const auto place = [&](std::uint32_t at) { return positions.begin() + at; };
  while (starts.size() > 2) {
    std::vector<std::uint32_t> merged;
    for (std::size_t run = 0; run + 1 < starts.size(); run += 2) {
      merged.push_back(starts[run]);
      if (run + 2 < starts.size()) {
        std::ranges::inplace_merge(place(starts[run]), place(starts[run + 1]), place(starts[run + 2]), std::less<>(),
                                   address);
      }
    }
    merged.push_back(starts.back());
    starts = std::move(merged);
  }
  return positions;
}

template <class T>
Nodes<T> run_of(const T& node, const base::Rows<const T*>& nodes, const base::Rows<std::uint32_t>& ends,
                const std::vector<std::uint32_t>& positions) {
  const auto addresses = [&](std::uint32_t at) { return nodes[at]; };
  const auto first = std::ranges::lower_bound(positions, &node, std::less<>(), addresses);
  base::ensure(first != positions.end() && nodes[*first] == &node,
               "a rule asked for the run of a node that the linter does not see");
  return Nodes<T>(std::span(nodes).subspan(*first, ends[*first] - *first));
}

// Gathers the expressions of one item or statement. Those of the nested ones have their own turn.
struct ExprCollector final : ast::Visitor {
  base::Rows<const ast::Expr*> exprs;

  void item(const ast::Item&) override {}
  void stmt(const ast::Stmt&) override {}
  void expr(const ast::Expr& node) override {
    // Most of a file's expressions are names and numbers, which hold nothing and which no rule looks for here.
    if (node.is<ast::Ident, ast::Number, ast::StringLit>()) return;
    exprs.push_back(&node);
    walk_children(node, *this);
  }
};

// The bytes to step over inside a string. A macro's string escapes its quote with a backtick after the backslash.
std::size_t escape_size(std::string_view rest) {
  if (rest.starts_with("\\`\"")) return 3;
  return rest.starts_with('\\') ? 2 : 1;
}

// Errs on the side of too much: a quote that is never closed protects the rest of the token.
void add_quoted_stretches(const TokenList& tokens, const Token& token, std::vector<TextRange>& ranges) {
  const std::string_view text = tokens.text(token);
  for (std::size_t open = text.find('"'); open != std::string_view::npos;) {
    std::size_t close = open + 1;
    while (close < text.size() && text[close] != '"') close += escape_size(text.substr(close));
    const std::size_t end = std::min(close + 1, text.size());
    ranges.push_back(
        {static_cast<std::uint32_t>(token.start() + open), static_cast<std::uint32_t>(token.start() + end)});
    open = text.find('"', end);
  }
}

// What one pass over the tokens tells.
struct TokenFacts {
  std::vector<const Comment*> comments;
  std::vector<TextRange> strings;
  std::vector<std::uint32_t> conditionals;
  std::vector<const Token*> rare;
};

// The keywords among `LintContext::rare_tokens`: those that a rule looks for without reading the tree.
constexpr Kw RareKeywords[] = {Kw::Defparam, Kw::Reg, Kw::Primitive};

static_assert(sizeof(Kw) == 1);
constexpr auto IsRareKeyword = [] {
  std::array<bool, 256> table{};
  for (const Kw keyword : RareKeywords) table[std::to_underlying(keyword)] = true;
  return table;
}();

constexpr unsigned kind_bit(TokenKind kind) { return 1u << std::to_underlying(kind); }
// Every token of these kinds is rare. Of the names and keywords, the macro uses and `RareKeywords` are; a kind of
// token that is named in neither list is not.
constexpr unsigned RareKinds = kind_bit(TokenKind::SystemIdent) | kind_bit(TokenKind::String) |
                               kind_bit(TokenKind::Directive) | kind_bit(TokenKind::Attribute);
constexpr unsigned MayBeRare = RareKinds | kind_bit(TokenKind::Ident) | kind_bit(TokenKind::Keyword);

// Of `LintContext::rare_tokens`. Every token that holds a string or raw words is one.
bool is_rare(const Token& token) {
  // Most tokens are symbols and numbers, which the first test passes over.
  const unsigned kind = kind_bit(token.kind());
  if (!(kind & MayBeRare)) return false;
  if (kind & RareKinds) return true;
  return token.is(TokenKind::Ident) ? token.is_macro() : IsRareKeyword[std::to_underlying(token.kw())];
}

TokenFacts facts_of(const TokenList& tokens) {
  TokenFacts facts;
  // The records of the tokens with comments are in the order of their tokens, as the comments are.
  for (const vlog_parser::TokenComments& record : tokens.comments) {
    for (const Comment& comment : record.leading) facts.comments.push_back(&comment);
    if (record.trailing) facts.comments.push_back(record.trailing);
  }
  for (const Token& token : tokens) {
    if (!is_rare(token)) continue;
    facts.rare.push_back(&token);
    if (token.is(TokenKind::String)) {
      facts.strings.push_back(tokens.range_of(token));
    } else if (vlog_semantic::words::holds_raw_words(token)) {
      add_quoted_stretches(tokens, token, facts.strings);
      if (vlog_parser::is_conditional_word(preproc::directive_word(tokens, token)))
        facts.conditionals.push_back(token.start());
    }
  }
  return facts;
}

const OptionSpec& spec_of(const Rule& rule, std::string_view option) {
  const OptionSpec* spec = rule.option(option);
  base::ensure(spec != nullptr, "a rule asked for an option that it does not have");
  return *spec;
}

// Null also for a value of another kind, which then yields to the default.
template <class T>
const T* stored(const RuleOptions* options, const Rule& rule, std::string_view option) {
  return options ? std::get_if<T>(options->find(rule.name, option)) : nullptr;
}

ParsedSource parsed_source_of(std::string_view text, base::Result<TokenList, vlog_parser::LexError> tokens) {
  if (!tokens) {
    ast::SourceFile tree = vlog_parser::error_file(text);
    return {{.source = tree.source}, std::move(tree), vlog_parser::LineIndex(text), std::move(tokens).error(), 1};
  }
  // The lexer found the lines already.
  vlog_parser::LineIndex lines(text, tokens->line_starts);
  auto [tree, diagnostics] = vlog_parser::parse_tolerant(*tokens);
  const std::size_t errors = diagnostics.size();
  return {*std::move(tokens), std::move(tree), std::move(lines), std::nullopt, errors, std::move(diagnostics)};
}

}  // namespace

ParsedSource ParsedSource::parse(std::string_view text) { return parsed_source_of(text, vlog_parser::tokenize(text)); }

ParsedSource ParsedSource::parse_in_place(const std::string& text) {
  return parsed_source_of(text, vlog_parser::tokenize_in_place(text, vlog_parser::room_for_tokens(text.size())));
}

struct LintContext::Facts {
  std::optional<Outline> outline;
  std::optional<std::vector<std::uint32_t>> item_positions;  // by address
  std::optional<std::vector<std::uint32_t>> stmt_positions;
  std::optional<base::Rows<const ast::Expr*>> exprs;
  std::optional<TokenFacts> token_facts;
  std::optional<std::vector<std::string_view>> raw_words;
  std::optional<base::Rows<literal::SizedToken>> sized_literals;
  std::optional<vlog_semantic::Semantics> semantics;
  std::optional<Signals> signals;
  std::optional<Troubles> troubles;

  const Outline& of(const ast::SourceFile& tree) {
    return once(outline, [&] { return outline_of(tree); });
  }
  const TokenFacts& of(const TokenList& tokens) {
    return once(token_facts, [&] { return facts_of(tokens); });
  }
};

LintContext::LintContext(const ParsedSource& source, const LintSettings& settings)
    : LintContext(source.tokens, source.tree, source.lines, nullptr, source.diagnostics, settings) {}

LintContext::LintContext(const TokenList& tokens, const ast::SourceFile& tree, const vlog_parser::LineIndex& lines,
                         const vlog_semantic::Semantics* semantics,
                         std::span<const vlog_parser::ParseDiagnostic> diagnostics, const LintSettings& settings)
    : tokens_(tokens),
      tree_(tree),
      lines_(lines),
      lent_semantics_(semantics),
      diagnostics_(diagnostics),
      settings_(settings),
      facts_(std::make_unique<Facts>()) {
  settings_.indent = std::max<std::uint64_t>(settings.indent, 1);
  settings_.line_length = std::max<std::uint64_t>(settings.line_length, 1);
}

LintContext::~LintContext() = default;

std::string LintContext::extension() const {
  std::string extension(path() ? path()->extension().value_or("") : "");
  std::ranges::transform(extension, extension.begin(), base::to_lower);
  return extension;
}

bool LintContext::parsed_cleanly() const { return !facts_->of(tree_).has_errors; }

bool LintContext::parsed_cleanly_at(std::uint32_t offset) const {
  const Outline& outline = facts_->of(tree_);
  if (!outline.has_errors && diagnostics_.empty()) return true;
  const Troubles& troubles = once(facts_->troubles, [&] { return troubles_of(tree_, outline, diagnostics_); });
  if (troubles.outside_modules) return false;
  const ast::Item* module = module_holding(tree_, offset);
  return module && !std::ranges::binary_search(troubles.modules, module);
}

Nodes<ast::Item> LintContext::items() const { return Nodes<ast::Item>(facts_->of(tree_).items); }

std::span<const ScopedItem> LintContext::scoped_items() const { return facts_->of(tree_).scoped_items; }

Nodes<ast::Stmt> LintContext::stmts() const { return Nodes<ast::Stmt>(facts_->of(tree_).stmts); }

Nodes<ast::Item> LintContext::items_inside(const ast::Item& item) const {
  const Outline& outline = facts_->of(tree_);
  const auto& positions = once(facts_->item_positions, [&] { return positions_in(outline.items); });
  return run_of(item, outline.items, outline.item_ends, positions).without_first();
}

Nodes<ast::Stmt> LintContext::stmts_within(const ast::Stmt& stmt) const {
  const Outline& outline = facts_->of(tree_);
  const auto& positions = once(facts_->stmt_positions, [&] { return positions_in(outline.stmts); });
  return run_of(stmt, outline.stmts, outline.stmt_ends, positions);
}

Nodes<ast::Expr> LintContext::exprs() const {
  return Nodes<ast::Expr>(once(facts_->exprs, [&] {
    ExprCollector collector;
    // Nearly every expression has a token of its own, an operator, a name or a bracket, so the list seldom moves.
    collector.exprs.reserve(tokens_.size());
    for (const ast::Item& item : items()) walk_children(item, collector);
    for (const ast::Stmt& stmt : stmts()) walk_children(stmt, collector);
    return std::move(collector.exprs);
  }));
}

LineRanges LintContext::line_ranges() const {
  return {lines_.line_starts(), static_cast<std::uint32_t>(text().size())};
}

std::span<const Comment* const> LintContext::comments() const { return facts_->of(tokens_).comments; }

Nodes<Token> LintContext::rare_tokens() const { return Nodes<Token>(facts_->of(tokens_).rare); }

std::span<const TextRange> LintContext::string_ranges() const { return facts_->of(tokens_).strings; }

std::span<const std::uint32_t> LintContext::conditionals() const { return facts_->of(tokens_).conditionals; }

std::span<const literal::SizedToken> LintContext::sized_literals() const {
  return once(facts_->sized_literals, [&] { return literal::sized_literals(tokens_); });
}

std::span<const std::string_view> LintContext::raw_words() const {
  // Every token that holds raw words is rare.
  return once(facts_->raw_words, [&] { return vlog_semantic::words::harvest_raw(tokens_, facts_->of(tokens_).rare); });
}

const vlog_semantic::Semantics& LintContext::semantics() const {
  if (lent_semantics_) return *lent_semantics_;
  return once(facts_->semantics, [&] { return vlog_semantic::analyze(tree_); });
}

const Signals& LintContext::signals() const {
  return once(facts_->signals, [&] { return Signals::of(*this); });
}

bool LintContext::option_is_set(const Rule& rule, std::string_view option) const {
  const OptionSpec& spec = spec_of(rule, option);
  return settings_.options && settings_.options->find(rule.name, spec.name);
}

bool LintContext::option_bool(const Rule& rule, std::string_view option) const {
  const auto* value = stored<bool>(settings_.options, rule, option);
  return value ? *value : spec_of(rule, option).default_bool;
}

std::int64_t LintContext::option_int(const Rule& rule, std::string_view option) const {
  const auto* value = stored<std::int64_t>(settings_.options, rule, option);
  return value ? *value : spec_of(rule, option).default_int;
}

std::string_view LintContext::option_text(const Rule& rule, std::string_view option) const {
  const auto* value = stored<std::string>(settings_.options, rule, option);
  return value ? std::string_view(*value) : spec_of(rule, option).default_text;
}

std::vector<std::string_view> LintContext::option_list(const Rule& rule, std::string_view option) const {
  if (const auto* value = stored<std::vector<std::string>>(settings_.options, rule, option)) {
    return {value->begin(), value->end()};
  }
  const Words words = spec_of(rule, option).default_list;
  return {words.begin(), words.end()};
}

std::span<const std::optional<Regex>> LintContext::option_patterns(const Rule& rule, std::string_view option) const {
  const OptionSpec& spec = spec_of(rule, option);
  const CompiledPatterns* set = settings_.options ? settings_.options->patterns(rule.name, spec.name) : nullptr;
  return set ? *set : options::default_patterns(spec);
}

}  // namespace vlog_linter
