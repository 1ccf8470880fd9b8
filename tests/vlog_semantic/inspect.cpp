#include "tests/vlog_semantic/inspect.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "tests/vlog_parser/inspect.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace inspect_semantics {
namespace {

using namespace vlog_semantic;
using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

// The parser knows these by their text where they mean something, and they are names nowhere else.
constexpr std::array ContextualWords = {
    "accept_on", "before", "bind", "bins", "binsof", "context", "coverpoint", "cross", "dist", "eventually", "expect",
    "first_match", "ignore_bins", "illegal_bins", "implies", "intersect", "new", "nexttime", "option", "reject_on",
    "restrict", "s_always", "s_eventually", "s_nexttime", "s_until", "s_until_with", "sample", "soft", "solve",
    "strong", "sync_accept_on", "sync_reject_on", "tagged", "throughout", "type_option", "until", "until_with", "weak",
    "wildcard", "within",
    // Names only where a lookup finds them declared; `item` is also the iterator that a `with` clause implies.
    "this", "super", "null", "item"};

bool is_contextual(std::string_view text) { return std::ranges::find(ContextualWords, text) != ContextualWords.end(); }

bool ends_a_construct(const Token& token) {
  const std::string_view word = vlog_parser::spelling(token.kw());  // a keyword is spelt as its id says
  return token.is(TokenKind::Keyword) && (word.starts_with("end") || word.starts_with("join"));
}

bool is_word(const vlog_parser::TokenList& tokens, const Token& token, std::string_view word) {
  return token.is(TokenKind::Ident) && tokens.text(token) == word;
}

class Checker {
 public:
  Checker(const Analysis& analysis, std::string_view text, bool accounting)
      : accounting_(accounting), analysis_(analysis), model_(analysis.model), lines_(text) {
    const auto& tokens = analysis.tokens.tokens;
    // The brackets around each token; an enumeration's body stands as `Sym::None`.
    std::vector<Sym> open;
    bool enum_body_next = false;
    std::optional<std::size_t> modport, dpi;  // the depth of the brackets around their keywords
    bool time_unit = false;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
      const Token& token = tokens[index];
      if (token.is(TokenKind::Ident)) identifiers_[token.start()] = index;
      const Sym innermost = open.empty() ? Sym::Semi : open.back();
      if (index > 0 && ((token.is(Sym::Colon) && innermost == Sym::TickBrace) ||
                        (token.is(Sym::LBracket) && innermost == Sym::None))) {
        unnamed_.insert(tokens[index - 1].start());
      }
      // The formals of a modport's prototypes, and a repeated formal of a DPI import, which may be a type.
      if (modport && token.is(TokenKind::Ident) && open.size() >= *modport + 2) unnamed_.insert(token.start());
      if (dpi && token.is(TokenKind::Ident) && open.size() >= *dpi + 1) unnamed_.insert(token.start());
      // A time unit's declaration is kept as text up to its `;`.
      if (time_unit && token.is(TokenKind::Ident)) unnamed_.insert(token.start());
      time_unit = (time_unit || token.is(Kw::Timeunit) || token.is(Kw::Timeprecision)) && !token.is(Sym::Semi);
      if (token.is(Kw::Modport)) modport = open.size();
      if (token.is(TokenKind::String) && index > 0 && tokens[index - 1].is(Kw::Import)) dpi = open.size();
      if (token.is(Sym::Semi)) modport.reset(), dpi.reset();
      if (token.is(Sym::LBrace) && enum_body_next) {
        open.push_back(Sym::None);
      } else if (is_any_of(token.sym(), Sym::LParen, Sym::LBracket, Sym::LBrace, Sym::TickBrace)) {
        open.push_back(token.sym());
      }
      if (is_any_of(token.sym(), Sym::RParen, Sym::RBracket, Sym::RBrace) && !open.empty()) open.pop_back();
      enum_body_next = token.is(Kw::Enum) || (enum_body_next && !token.is(Sym::LBrace) && !token.is(Sym::Semi));
    }
    for (const vlog_parser::TextRange raw : inspect::raw_texts(analysis.file)) {
      // A parameter list kept as text is lexed and read; all other kept text is not.
      if (!text.substr(raw.start, raw.size()).starts_with('#')) unread_.push_back(raw);
    }
  }

  std::vector<std::string> faults() && {
    scopes();
    symbols();
    references();
    if (accounting_) accounting();
    return std::move(faults_);
  }

 private:
  template <class... Args>
  void fault(std::uint32_t offset, fmt::format_string<Args...> format, Args&&... args) {
    const vlog_parser::LineCol place = lines_.line_col(offset);
    faults_.push_back(
        fmt::format("{}:{}: {}", place.line, place.col, fmt::format(format, std::forward<Args>(args)...)));
  }

  // The token that is exactly this range, and spells the name.
  void one_identifier(TextRange range, std::string_view name, std::string_view what) {
    const auto found = identifiers_.find(range.start);
    if (found == identifiers_.end() || analysis_.tokens.end_of(analysis_.tokens[found->second]) != range.end) {
      fault(range.start, "the {} `{}` is no identifier token", what, name);
    } else if (analysis_.tokens.text(analysis_.tokens[found->second]) != name) {
      fault(range.start, "the {} `{}` is spelt `{}`", what, name,
            analysis_.tokens.text(analysis_.tokens[found->second]));
    }
  }

  void scopes() {
    for (const ScopeId id : model_.scopes.ids()) {
      const Scope& scope = model_.scopes[id];
      if ((id == RootScope) != !scope.parent)
        fault(scope.range.start, "scope {} has a wrong parent", std::to_underlying(id));
      if (scope.parent && std::to_underlying(*scope.parent) >= std::to_underlying(id)) {
        fault(scope.range.start, "scope {} precedes its parent", std::to_underlying(id));
      }
      if (!std::ranges::is_sorted(scope.children))
        fault(scope.range.start, "scope {} has unsorted children", std::to_underlying(id));
      for (const ScopeId child : scope.children) {
        if (!model_.scopes.contains(child) || model_.scopes[child].parent != id) {
          fault(scope.range.start, "scope {} lists a child that is not its own", std::to_underlying(id));
        }
      }
      for (const SymbolId symbol : scope.symbols) {
        if (!model_.symbols.contains(symbol))
          fault(scope.range.start, "scope {} lists no symbol", std::to_underlying(id));
      }
    }
  }

  void symbols() {
    for (const SymbolId id : model_.symbols.ids()) {
      const Symbol& symbol = model_.symbols[id];
      one_identifier(symbol.name_range, symbol.name, "declared name");
      if (!declared_.insert(symbol.name_range.start).second) {
        fault(symbol.name_range.start, "`{}` declares two symbols", symbol.name);
      }
      if (!symbol.range.contains(symbol.name_range))
        fault(symbol.name_range.start, "`{}` lies outside its range", symbol.name);
      if (!model_.scopes.contains(symbol.scope) || (symbol.body_scope && !model_.scopes.contains(*symbol.body_scope))) {
        fault(symbol.name_range.start, "`{}` names a scope that is not there", symbol.name);
      }
    }
  }

  void references() {
    std::optional<std::uint32_t> previous;
    for (const ReferenceId id : model_.references.ids()) {
      const Reference& reference = model_.references[id];
      const std::uint32_t start = reference.range.start;
      one_identifier(reference.range, reference.name, "reference");
      if (previous && *previous >= start)
        fault(start, "the reference to `{}` is out of order or repeated", reference.name);
      previous = start;
      referred_.insert(start);
      if (declared_.contains(start)) fault(start, "`{}` is both a declared name and a reference", reference.name);
      if (!model_.scopes.contains(reference.scope) || is_closed(model_.scopes[reference.scope].kind)) {
        fault(start, "the reference to `{}` is read in no lexical scope", reference.name);
      }
      const Resolution& resolution = reference.resolution;
      if (resolution.is_local()) {
        if (!model_.symbols.contains(resolution.symbol)) {
          fault(start, "`{}` refers to no symbol", reference.name);
        } else if (model_.symbols[resolution.symbol].name != reference.name) {
          fault(start, "`{}` refers to `{}`", reference.name, model_.symbols[resolution.symbol].name);
        }
      }
      if (model_.reference_id_at(start) != id)
        fault(start, "the reference to `{}` is not found at its place", reference.name);
    }
  }

  bool unread(std::uint32_t offset) const {
    return std::ranges::any_of(unread_, [&](TextRange raw) { return raw.contains(offset); });
  }

  // The words that the language gives no reference: members that no lookup reaches, end labels, bin names and the
  // C names of DPI subroutines.
  bool left_without_one(std::size_t index) const {
    const auto& tokens = analysis_.tokens.tokens;
    const Token& token = tokens[index];
    if (is_contextual(analysis_.tokens.text(token)) || unnamed_.contains(token.start())) return true;
    if (index == 0) return false;
    const Token& before = tokens[index - 1];
    if (before.is(Sym::Dot) || before.is(Sym::ColonColon)) return true;
    if (before.is(Sym::Colon) && index >= 2 && ends_a_construct(tokens[index - 2])) return true;
    if (is_word(analysis_.tokens, before, "bins") || is_word(analysis_.tokens, before, "illegal_bins") ||
        is_word(analysis_.tokens, before, "ignore_bins"))
      return true;
    const Token& after = tokens[index + 1];
    return after.is(Sym::Eq) &&
           (before.is(TokenKind::String) || is_word(analysis_.tokens, before, "context") || before.is(Kw::Pure));
  }

  void accounting() {
    for (const auto& [start, index] : identifiers_) {
      const Token& token = analysis_.tokens[index];
      if (token.is_macro() || declared_.contains(start) || referred_.contains(start) || unread(start)) continue;
      if (!left_without_one(index))
        fault(start, "the identifier `{}` is not accounted for", analysis_.tokens.text(token));
    }
  }

  bool accounting_ = true;
  const Analysis& analysis_;
  const Semantics& model_;
  vlog_parser::LineIndex lines_;
  std::map<std::uint32_t, std::size_t> identifiers_;  // by start
  std::vector<TextRange> unread_;
  // The keys of assignment patterns, which may name no member that the model can see, ranged enumerators, and the
  // formals of modport prototypes and DPI imports, and what a time unit's declaration holds.
  std::set<std::uint32_t> unnamed_;
  std::set<std::uint32_t> declared_;
  std::set<std::uint32_t> referred_;
  std::vector<std::string> faults_;
};

void check_record(std::string_view text, std::vector<std::string>& faults) {
  const workspace::AnalyzedFacts analysed = workspace::analyzed_facts("rtl/file.sv", text);
  const std::optional<std::string> line = workspace::encode(analysed.facts);
  if (!line) return faults.push_back("the digest has no record");
  if (line->contains('\n')) faults.push_back("the record holds a line feed");
  const std::optional<workspace::FileFacts> decoded = workspace::decode(*line);
  if (!decoded) return faults.push_back("the record does not decode");
  if (*decoded != analysed.facts) faults.push_back("the record decodes to another digest");
  if (workspace::encode(*decoded) != line) faults.push_back("the decoded digest encodes to another record");
}

}  // namespace

Analysis analyze(std::string_view text) {
  auto tokens = vlog_parser::tokenize(text);
  if (!tokens) {
    vlog_parser::ast::SourceFile file = vlog_parser::error_file(text);
    Semantics model = vlog_semantic::analyze(file);
    return {.file = std::move(file), .model = std::move(model)};
  }
  vlog_parser::TolerantParse parse = vlog_parser::parse_tolerant(*tokens);
  Semantics model = vlog_semantic::analyze(parse.file);
  return {.tokens = std::move(*tokens),
          .file = std::move(parse.file),
          .model = std::move(model),
          .clean = parse.diagnostics.empty()};
}

std::vector<std::string> faults(std::string_view text, Accounting accounting) {
  const Analysis analysis = analyze(text);
  std::vector<std::string> faults =
      Checker(analysis, text, accounting == Accounting::Always || analysis.clean).faults();
  check_record(text, faults);
  return faults;
}

std::string describe(const Semantics& model, const Reference& reference) {
  const Resolution& resolution = reference.resolution;
  std::string words;
  switch (resolution.kind) {
    case ResolutionKind::Local:
      words = fmt::format("Local {}", word_of(model.symbols[resolution.symbol].kind));
      break;
    case ResolutionKind::External:
      words =
          resolution.candidates.empty() ? "Open" : fmt::format("External {}", fmt::join(resolution.candidates, ","));
      if (resolution.hierarchical) words += " hierarchical";
      break;
    case ResolutionKind::Inherited:
      words = fmt::format("Inherited {}", resolution.base());
      if (!resolution.candidates.empty()) words += fmt::format(": {}", fmt::join(resolution.candidates, ","));
      break;
    case ResolutionKind::Unresolved:
      words = "Unresolved";
      break;
  }
  constexpr std::array RoleWords = {"Name",       "Member",     "Formal",      "Key",
                                    "Definition", "ImportItem", "Declaration", "EndLabel"};
  if (reference.role != Role::Name) words += fmt::format(" [{}]", RoleWords[std::to_underlying(reference.role)]);
  return words;
}

}  // namespace inspect_semantics
