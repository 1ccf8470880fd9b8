#include "vlog_refactor/rename/warnings.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/cover.hpp"
#include "vlog_refactor/rename/scoped.hpp"
#include "vlog_refactor/rename/sites.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::rename::warnings {

using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::ScopeKind;
using vlog_semantic::SymbolKind;

const vlog_parser::LineIndex& FileScan::lines_of(std::string_view text) {
  if (!lines) lines.emplace(text);
  return *lines;
}

const vlog_parser::TokenList* FileScan::tokens_of(std::string_view text) {
  asked = true;
  if (lent) return lent;
  if (std::holds_alternative<std::monostate>(tokens)) {
    auto lexed = vlog_parser::tokenize(text);
    if (lexed) {
      tokens = std::move(*lexed);
    } else {
      tokens = false;
    }
  }
  return std::get_if<vlog_parser::TokenList>(&tokens);
}

std::vector<DefineSite> define_sites_with(const scope::Scope& scope, std::size_t file, std::string_view name,
                                          std::optional<vlog_parser::LineIndex>& lines) {
  std::vector<DefineSite> sites;
  if (file >= scope.size()) return sites;
  const auto id = scope.file_id(file);
  const std::string_view text = scope.text(file);
  if (!id || !text.contains(name)) return sites;
  const auto* facts = scope.index().facts_of(*id);
  if (!facts) return sites;
  if (!lines) lines.emplace(text);
  for (const vlog_parser::Define& define : facts->defines) {
    const std::uint32_t line = lines->line_col(std::min<std::uint32_t>(define.range.start, text.size())).line;
    if (define.name == name) {
      sites.push_back(
          {.kind = define.kind == vlog_parser::DefineKind::Undef ? DefineSite::Kind::Undef : DefineSite::Kind::Define,
           .macro = define.name,
           .line = line});
      continue;
    }
    // Views into the digest's own parameter texts, which outlive the joined defaults.
    const std::vector<std::string> none;
    const std::vector<std::string>& params = define.params ? *define.params : none;
    std::vector<std::string_view> defaults;
    for (const std::string& param : params) {
      if (const std::size_t eq = param.find('='); eq != std::string::npos) {
        defaults.push_back(std::string_view(param).substr(eq + 1));
      }
    }
    const std::string joined = base::join(defaults, " ");
    if (!contains_word(define.body, name) && !contains_word(joined, name)) continue;
    const auto in_defaults = spellings(joined, name);
    sites.push_back({.kind = DefineSite::Kind::Spelled,
                     .macro = define.name,
                     .params = params,
                     .line = line,
                     .dotted = in_defaults.dotted || spellings(define.body, name).dotted,
                     .in_defaults = !in_defaults.offsets.empty()});
  }
  return sites;
}

std::vector<ArgumentSite> macro_argument_sites_with(std::span<const scope::File> files, std::size_t file,
                                                    std::string_view name, FileScan& scan) {
  std::vector<ArgumentSite> sites;
  if (file >= files.size() || !files[file].text.contains(name)) return sites;
  const std::string_view text = files[file].text;
  const auto* tokens = scan.tokens_of(text);
  scan.lines_of(text);
  if (!tokens) return sites;
  for (const Token& token : tokens->tokens) {
    if (!token.has_macro_args()) continue;
    const std::string_view whole = tokens->text(token);
    const std::size_t open = whole.find('(');
    const std::string_view arguments = whole.substr(open + 1);
    if (!contains_word(arguments, name)) continue;
    const auto found = spellings(arguments, name);
    const auto split = split_arguments(arguments);
    ArgumentSite site{.macro = std::string(macro_name_of(whole)),
                      .line = scan.lines_of(text).line_col(token.start()).line,
                      .dotted = found.dotted};
    for (const std::uint32_t p : found.offsets) {
      site.offsets.push_back(token.start() + static_cast<std::uint32_t>(open + 1) + p);
      const auto index = std::ranges::upper_bound(split.starts, p) - split.starts.begin();
      site.arguments.push_back(index > 0 ? static_cast<std::size_t>(index - 1) : 0);
    }
    sites.push_back(std::move(site));
  }
  return sites;
}

std::vector<vlog_semantic::ScopeId> reachable_arms(const vlog_semantic::Semantics& semantics,
                                                   std::span<const vlog_semantic::ScopeId> level,
                                                   std::string_view label) {
  std::vector<vlog_semantic::ScopeId> arms;
  for (const auto scope : level) {
    const auto symbol = semantics.declared_in(scope, label);
    if (!symbol || semantics.symbols[*symbol].kind != SymbolKind::Block) continue;
    if (const auto body = semantics.symbols[*symbol].body_scope) arms.push_back(*body);
    for (const auto& duplicate : semantics.duplicates) {
      if (duplicate.kind != SymbolKind::Block || duplicate.first != *symbol) continue;
      if (std::to_underlying(duplicate.scope) >= semantics.scopes.size()) continue;
      for (const auto child : semantics.scopes[duplicate.scope].children) {
        const auto& candidate = semantics.scopes[child];
        if (candidate.kind == ScopeKind::Generate && candidate.range.start == duplicate.range.start &&
            candidate.range.end == duplicate.range.end) {
          arms.push_back(child);
          break;
        }
      }
    }
  }
  return arms;
}

std::vector<Warning> sibling_arm_warnings(scope::Scope& scope, const Target& target, std::string_view file_name) {
  std::vector<Warning> sentences;
  if (target.file >= scope.size()) return sentences;
  const scope::Analysis* analysis = scope.analysis(target.file);
  if (!analysis) return sentences;
  const auto& semantics = analysis->semantics;
  if (std::to_underlying(target.symbol) >= semantics.symbols.size()) return sentences;
  const auto own_scope = semantics.symbols[target.symbol].scope;
  std::vector<std::string_view> labels;
  auto s = own_scope;
  for (std::size_t steps = 0; steps <= semantics.scopes.size(); ++steps) {
    if (std::to_underlying(s) >= semantics.scopes.size() || semantics.scopes[s].kind != ScopeKind::Generate) break;
    const auto& current = semantics.scopes[s];
    if (current.owner) {
      const auto& owner = semantics.symbols[*current.owner];
      if (owner.kind != SymbolKind::Block) break;
      labels.push_back(owner.name);
      s = owner.scope;
      continue;
    }
    if (!current.parent) break;
    const auto duplicate = std::ranges::find_if(semantics.duplicates, [&](const vlog_semantic::Duplicate& d) {
      return d.kind == SymbolKind::Block && d.scope == *current.parent && d.range.start == current.range.start &&
             d.range.end == current.range.end;
    });
    if (duplicate == semantics.duplicates.end() || std::to_underlying(duplicate->first) >= semantics.symbols.size()) {
      break;
    }
    labels.push_back(semantics.symbols[duplicate->first].name);
    s = semantics.symbols[duplicate->first].scope;
  }
  if (labels.empty()) return sentences;
  std::ranges::reverse(labels);
  const std::string path = base::join(labels, ".");
  std::vector<vlog_semantic::ScopeId> level{s};
  for (const std::string_view label : labels) level = reachable_arms(semantics, level, label);
  const std::string_view text = scope.text(target.file);
  for (const auto arm : level) {
    if (arm == own_scope) continue;
    const auto found = semantics.declared_in(arm, target.name);
    if (!found) continue;
    const std::uint32_t start = semantics.symbols[*found].name_range.start;
    std::uint32_t line = 1;
    if (start <= text.size() && base::is_char_boundary(text, start)) {
      line += static_cast<std::uint32_t>(std::ranges::count(text.substr(0, start), '\n'));
    }
    sentences.push_back({.kind = Warning::Kind::SiblingArm,
                         .file = scope.path(target.file),
                         .lines = {line},
                         .sentence = fmt::format("`{0}` is also declared at {1}:{2}, in another arm labelled `{3}`; a "
                                                 "path `{3}.{0}` now names only the renamed arm's declaration, and "
                                                 "that one was left unchanged.",
                                                 target.name, file_name, line, path)});
  }
  return sentences;
}

namespace {

std::string join_lines(std::span<const std::uint32_t> lines, std::string_view separator) {
  std::vector<std::string> texts;
  for (const std::uint32_t line : lines) texts.push_back(std::to_string(line));
  return base::join(texts, separator);
}

void push_line(std::vector<std::uint32_t>& lines, std::uint32_t line) {
  if (lines.empty() || lines.back() != line) lines.push_back(line);
}

// Ranges ascending by start; whether one equals a given range, by bisection.
class KnownRanges {
 public:
  void add(TextRange range) { ranges_.emplace_back(range.start, range.end); }
  void finish() { std::ranges::sort(ranges_); }
  bool holds(TextRange range) const { return std::ranges::binary_search(ranges_, std::pair(range.start, range.end)); }

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;
};

KnownRanges known_of(const vlog_semantic::Semantics& semantics) {
  KnownRanges known;
  for (const auto& symbol : semantics.symbols) known.add(symbol.name_range);
  for (const auto& reference : semantics.references) known.add(reference.range);
  return known;
}

// The edits of a file are disjoint and ascend, so only the last one starting at or before the range can hold it.
bool within_an_edit(std::span<const TextEdit> edits, TextRange range) {
  const auto after = std::ranges::upper_bound(edits, range.start, {}, [](const TextEdit& e) { return e.range.start; });
  if (after == edits.begin()) return false;
  const TextEdit& edit = *std::prev(after);
  return edit.range.start <= range.start && range.end <= edit.range.end;
}

bool inside_declaration(const vlog_semantic::Semantics& semantics, TextRange range) {
  const auto symbol = semantics.symbol_at(range.start);
  return symbol.has_value();
}

// The items, statements and expressions that a tolerant parse kept as the text it could not read.
class Skipped final : public vlog_parser::ast::Visitor {
 public:
  static std::vector<TextRange> of(const vlog_parser::ast::SourceFile& tree) {
    Skipped skipped;
    vlog_parser::ast::walk_children(tree, skipped);
    return std::move(skipped.ranges_);
  }

  void item(const vlog_parser::ast::Item& node) override { take(node); }
  void stmt(const vlog_parser::ast::Stmt& node) override { take(node); }
  void expr(const vlog_parser::ast::Expr& node) override { take(node); }

 private:
  template <class Node>
  void take(const Node& node) {
    if (node.template is<vlog_parser::ast::ErrorText>()) {
      ranges_.push_back(node.range);
    } else {
      vlog_parser::ast::walk_children(node, *this);
    }
  }

  std::vector<TextRange> ranges_;
};

class Pass {
 public:
  Pass(scope::Scope& scope, const Target& target, std::span<const PositionEdits> edits, trace::WarningsGroup& trace)
      : scope_(scope), target_(target), edits_(edits), trace_(trace) {}

  std::vector<Warning> run() {
    std::vector<std::size_t> edited;
    for (const PositionEdits& entry : edits_) edited.push_back(entry.file);
    scoping_ = scoped::Scoping::make(scope_, target_, edited);
    std::map<std::size_t, FileScan> kept_scans;
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      // Each step warns only of a spelling of the name, so a file whose text lacks it is searched once, not four
      // times: in a large project these are nearly all the files.
      if (!scope_.text(file).contains(name())) continue;
      FileScan scan{.lent = scope_.tokens(file)};
      trace_.defines.measure([&] { defines(file, scan); });
      trace_.macro_uses.measure([&] { macro_uses(file, scan); });
      trace_.sva.measure([&] { assertions(file, scan); });
      trace_.unfinished.measure([&] { unresolved(file, scan); });
      if (scan.asked) ++trace_.scanned;
      if (std::ranges::find(edited, file) != edited.end()) kept_scans.emplace(file, std::move(scan));
    }
    std::vector<Warning> result;
    for (auto* list : {&defines_, &macro_uses_, &assertions_, &unresolved_})
      std::ranges::move(*list, std::back_inserter(result));
    trace_.paths.measure([&] {
      path_warnings(result);
      std::ranges::move(sibling_arm_warnings(scope_, target_, scope_.name_of(target_.file)),
                        std::back_inserter(result));
      included_files(result);
      // A use in included text leads nowhere when the file is read on its own, as one in a class whose base
      // another included file declares: the include is the reason it was left.
      std::erase_if(result, [&](const Warning& warning) {
        return warning.kind == Warning::Kind::Unresolved && told_included_.contains(warning.file);
      });
      unread_text(result);
    });
    for (const PositionEdits& entry : edits_) {
      trace_.unaccounted.measure([&] {
        auto found = kept_scans.find(entry.file);
        FileScan fresh{.lent = scope_.tokens(entry.file)};
        unaccounted(entry, found != kept_scans.end() ? found->second : fresh, result);
      });
    }
    result.erase(std::ranges::unique(result, {}, &Warning::sentence).begin(), result.end());
    return result;
  }

 private:
  const std::string& name() const { return target_.name; }

  bool is_name_token(const vlog_parser::TokenList& tokens, const Token& token) const {
    return token.kind() == TokenKind::Ident && tokens.text(token) == name();
  }

  void defines(std::size_t file, FileScan& scan) {
    for (const DefineSite& site : define_sites_with(scope_, file, name(), scan.lines)) {
      const std::string where = scope_.name_of(file);
      const auto told = [&](Warning::Kind kind, std::string sentence) {
        defines_.push_back({.kind = kind, .file = scope_.path(file), .lines = {site.line}, .sentence = sentence});
      };
      switch (site.kind) {
        case DefineSite::Kind::Define:
          told(Warning::Kind::MacroDefined,
               fmt::format("`{}` is also a macro defined at {}:{}; macro names and macro uses are never renamed.",
                           name(), where, site.line));
          break;
        case DefineSite::Kind::Undef:
          told(Warning::Kind::MacroDefined,
               fmt::format("`{}` is also a macro undefined at {}:{}; macro names and macro uses are never renamed.",
                           name(), where, site.line));
          break;
        case DefineSite::Kind::Spelled:
          if (relevant(file, site)) {
            told(Warning::Kind::MacroBody,
                 fmt::format("`{}` appears in the body of macro `{}` at {}:{} and was left unchanged; tarvex does not "
                             "preprocess.",
                             name(), site.macro, where, site.line));
          }
          break;
      }
    }
  }

  bool relevant(std::size_t file, const DefineSite& site) const {
    if (site.dotted || !scoping_.limited) return true;
    const bool own_parameter = std::ranges::any_of(site.params, [&](const std::string& param) {
      return base::trim(std::string_view(param).substr(0, std::min(param.find('='), param.size()))) == name();
    });
    if (own_parameter && !site.in_defaults) return false;
    return scoping_.home.all.contains(file) || scoping_.invoked.contains(site.macro) ||
           scoping_.carriers.binders.contains(site.macro);
  }

  void macro_uses(std::size_t file, FileScan& scan) {
    const auto sites = macro_argument_sites_with(scope_.files(), file, name(), scan);
    std::vector<TextRange> bind_ranges;
    if (scoping_.unit && scoping_.limited && !sites.empty()) {
      if (const auto* tokens = scan.tokens_of(scope_.text(file))) {
        bind_ranges = carry::binds_into(*tokens, *scoping_.unit);
      }
    }
    for (const ArgumentSite& site : sites) {
      bool report = site.dotted;
      const std::size_t pairs = std::min(site.offsets.size(), site.arguments.size());
      for (std::size_t i = 0; !report && i < pairs; ++i) report = argument_reported(file, site, i, bind_ranges);
      if (!report) continue;
      macro_uses_.push_back(
          {.kind = Warning::Kind::MacroArgument,
           .file = scope_.path(file),
           .lines = {site.line},
           .sentence = fmt::format("`{}` appears in the arguments of the macro invocation `{}` at {}:{} and was left "
                                   "unchanged; a macro invocation is one opaque token to tarvex, which does not "
                                   "expand macros.",
                                   name(), site.macro, scope_.name_of(file), site.line)});
    }
  }

  bool argument_reported(std::size_t file, const ArgumentSite& site, std::size_t i,
                         std::span<const TextRange> bind_ranges) const {
    const std::uint32_t offset = site.offsets[i];
    if (std::ranges::any_of(bind_ranges, [&](const TextRange& range) { return range.contains(offset); })) return true;
    if (!scoping_.limited) return true;
    const auto entry = scoping_.carriers.carriers.find(site.macro);
    if (scoping_.carriers.carriers.empty() || entry == scoping_.carriers.carriers.end() || !entry->second) return true;
    const auto& flags = *entry->second;
    if (site.arguments[i] >= flags.size() || flags[site.arguments[i]]) return true;
    return scoping_.keeps(scope_, file, false, offset);
  }

  // Assertions the parser kept as text: `property`/`sequence` declarations and assertion statements.
  static std::vector<TextRange> assertion_ranges(const vlog_parser::TokenList& tokens) {
    std::vector<TextRange> ranges;
    std::size_t i = 0;
    const auto symbol_at = [&](std::size_t at, Sym sym) { return at < tokens.size() && tokens[at].is(sym); };
    while (i < tokens.size()) {
      const Token& token = tokens[i];
      if ((token.is(Kw::Property) || token.is(Kw::Sequence)) && i + 1 < tokens.size() &&
          tokens[i + 1].kind() == TokenKind::Ident) {
        const Kw closing = token.is(Kw::Property) ? Kw::Endproperty : Kw::Endsequence;
        std::size_t end = i + 1;
        while (end < tokens.size() && !tokens[end].is(closing)) ++end;
        if (end < tokens.size()) {
          ranges.push_back({token.start(), tokens.end_of(tokens[end])});
          i = end + 1;
          continue;
        }
      }
      std::size_t statement = i;
      if (token.kind() == TokenKind::Ident && symbol_at(i + 1, Sym::Colon)) statement = i + 2;
      if (statement >= tokens.size()) {
        ++i;
        continue;
      }
      const Token& word = tokens[statement];
      const bool asserting =
          word.is(Kw::Assert) || word.is(Kw::Assume) || word.is(Kw::Cover) ||
          (word.kind() == TokenKind::Ident && (tokens.text(word) == "restrict" || tokens.text(word) == "expect"));
      std::optional<std::size_t> open;
      if (asserting) {
        const std::size_t next = statement + 1;
        if (next < tokens.size() && (tokens[next].is(Kw::Property) || tokens[next].is(Kw::Sequence))) {
          if (symbol_at(next + 1, Sym::LParen)) open = next + 1;
        } else if (tokens.text(word) == "expect" && symbol_at(next, Sym::LParen)) {
          open = next;
        }
      }
      if (!open) {
        ++i;
        continue;
      }
      std::size_t depth = 0, close = *open;
      for (; close < tokens.size(); ++close) {
        if (tokens[close].is(Sym::LParen)) ++depth;
        if (tokens[close].is(Sym::RParen) && --depth == 0) break;
      }
      if (close >= tokens.size()) close = tokens.size() - 1;
      ranges.push_back({token.start(), tokens.end_of(tokens[close])});
      i = close + 1;
    }
    return ranges;
  }

  void assertions(std::size_t file, FileScan& scan) {
    const std::string_view text = scope_.text(file);
    if (!contains_word(text, name())) return;
    const auto* tokens = scan.tokens_of(text);
    if (!tokens) return;
    const Cover ranges(assertion_ranges(*tokens));
    if (ranges.empty()) return;
    const scope::Analysis* analysis = scope_.analysis(file);
    if (!analysis) return;
    KnownRanges known = known_of(analysis->semantics);
    known.finish();
    std::vector<std::uint32_t> lines;
    const auto& list = tokens->tokens;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Token& token = list[i];
      if (!is_name_token(*tokens, token) || known.holds(tokens->range_of(token))) continue;
      if (!ranges.holds(tokens->range_of(token))) continue;
      const bool dotted = i > 0 && list[i - 1].is(Sym::Dot);
      if (scoping_.keeps(scope_, file, dotted, token.start())) push_line(lines, tokens->line(token));
    }
    if (lines.empty()) return;
    std::string sentence = fmt::format(
        "`{}` is spelled inside an assertion tarvex could not structure in {} at line(s) {} and was left unchanged; "
        "that property expression did not fit the SVA grammar, so it is kept as source text.",
        name(), scope_.name_of(file), join_lines(lines, ", "));
    assertions_.push_back({.kind = Warning::Kind::Assertion,
                           .file = scope_.path(file),
                           .lines = std::move(lines),
                           .sentence = std::move(sentence)});
  }

  void unresolved(std::size_t file, FileScan& scan) {
    const std::string_view text = scope_.text(file);
    if (!text.contains(name())) return;
    const scope::Analysis* analysis = scope_.analysis(file);
    if (!analysis) return;
    struct Record {
      std::string qualifier;
      std::uint32_t start = 0;
      bool path = false;
    };
    std::vector<Record> records;
    const auto& semantics = analysis->semantics;
    for (std::uint32_t id = 0; id < semantics.references.size(); ++id) {
      const auto reference_id = vlog_semantic::ReferenceId{id};
      const auto& reference = semantics.references[reference_id];
      if (reference.name != name()) continue;
      const auto& resolution = reference.resolution;
      const auto* target = analysis->external.get(reference_id);
      const bool unanswered = !target || target->is_unresolved();
      if (resolution.kind == vlog_semantic::ResolutionKind::Inherited) {
        if (unanswered) records.push_back({std::string(resolution.base()), reference.range.start, false});
      } else if (resolution.kind == vlog_semantic::ResolutionKind::External && !resolution.candidates.empty() &&
                 resolution.candidates[0].contains("::") && target && target->is_unresolved()) {
        const std::string_view first = resolution.candidates[0];
        records.push_back({std::string(first.substr(0, first.rfind("::"))), reference.range.start,
                           reference.hierarchical || resolution.hierarchical});
      }
    }
    if (records.empty()) return;
    if (std::ranges::any_of(records, &Record::path)) {
      if (const auto* tokens = scan.tokens_of(text)) {
        const auto& list = tokens->tokens;
        std::erase_if(records, [&](const Record& record) {
          if (!record.path) return false;
          const auto at = std::ranges::lower_bound(list, record.start, {}, [](const Token& t) { return t.start(); });
          if (at == list.end() || at->start() != record.start) return false;
          const auto index = static_cast<std::size_t>(at - list.begin());
          return paths::is_segment(list, index) &&
                 paths::top_rooted_miss(semantics, analysis->external, *tokens, index);
        });
      }
    }
    const auto& lines = scan.lines_of(text);
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> groups;
    for (const Record& record : records) {
      auto group =
          std::ranges::find(groups, record.qualifier, &std::pair<std::string, std::vector<std::uint32_t>>::first);
      if (group == groups.end()) group = groups.insert(groups.end(), {record.qualifier, {}});
      group->second.push_back(lines.line_col(record.start).line);
    }
    for (auto& [qualifier, group_lines] : groups) {
      std::string sentence = fmt::format(
          "`{0}` at {1} line(s) {2} could not be resolved — nothing in the indexed workspace answers `{3}::{0}`, so "
          "tarvex records no reference there and it was left unchanged.",
          name(), scope_.name_of(file), join_lines(group_lines, ", "), qualifier);
      std::ranges::sort(group_lines);
      group_lines.erase(std::ranges::unique(group_lines).begin(), group_lines.end());
      unresolved_.push_back({.kind = Warning::Kind::Unresolved,
                             .file = scope_.path(file),
                             .lines = std::move(group_lines),
                             .sentence = std::move(sentence)});
    }
  }

  static bool qualifies_for_paths(std::string_view text, std::string_view word) {
    const auto previous_non_white = [&](std::size_t at) -> char {
      while (at > 0) {
        std::size_t start = at - 1;
        while (start > 0 && base::is_continuation_byte(text[start])) --start;
        const auto decoded = base::decode_char(text.substr(start));
        if (!base::is_white_space(decoded.code)) return text[start];
        at = start;
      }
      return '\0';
    };
    const auto next_non_white = [&](std::size_t at) -> char {
      const std::string_view rest = base::trim_start(text.substr(at));
      return rest.empty() ? '\0' : rest.front();
    };
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      if (whole_at(text, at, word.size())) {
        const char p = previous_non_white(at), n = next_non_white(at + word.size());
        if (p == '.' || p == '/' || n == '.' || n == '/' || n == '[') return true;
      }
      if (!base::is_char_boundary(text, at + 1)) return false;
    }
    return false;
  }

  // The rename's edits of the file, if it edits it.
  const PositionEdits* edits_of(std::size_t file) const {
    const auto found = std::ranges::lower_bound(edits_, file, {}, &PositionEdits::file);
    return found != edits_.end() && found->file == file ? &*found : nullptr;
  }
  bool is_edited(std::size_t file) const { return edits_of(file) != nullptr; }

  void path_warnings(std::vector<Warning>& result) {
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      if (!name().starts_with('\\')) {
        const auto id = scope_.file_id(file);
        const auto* facts = id ? scope_.index().facts_of(*id) : nullptr;
        if (!facts || !std::ranges::binary_search(facts->words, name())) continue;
      }
      const std::string_view text = scope_.text(file);
      if (!qualifies_for_paths(text, name())) continue;
      const auto tokens = vlog_parser::tokenize(text);
      if (!tokens) continue;
      const scope::Analysis* analysis = scope_.analysis(file);
      if (!analysis) continue;
      const auto& semantics = analysis->semantics;
      std::vector<std::uint32_t> lines;
      const auto& list = tokens->tokens;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!is_name_token(*tokens, list[i]) || !paths::is_segment(list, i)) continue;
        if (inside_declaration(semantics, tokens->range_of(list[i]))) continue;
        const auto id = semantics.reference_id_at(list[i].start());
        const auto* reference = id ? &semantics.references[*id] : nullptr;
        bool report = false;
        if (reference && reference->range.start == list[i].start() && reference->range.end == tokens->end_of(list[i])) {
          const auto& resolution = reference->resolution;
          report = resolution.is_unresolved() || (resolution.kind == vlog_semantic::ResolutionKind::External &&
                                                  (reference->hierarchical || resolution.hierarchical) &&
                                                  paths::top_rooted_miss(semantics, analysis->external, *tokens, i));
        } else {
          report = !is_edited(file);
        }
        if (report) push_line(lines, tokens->line(list[i]));
      }
      if (lines.empty()) continue;
      std::string sentence = fmt::format(
          "{}:{}: a hierarchical path through `{}` was not resolved to any declaration, so it was left unchanged; "
          "check whether it reaches the renamed one.",
          scope_.name_of(file), join_lines(lines, ","), name());
      result.push_back({.kind = Warning::Kind::UnresolvedPath,
                        .file = scope_.path(file),
                        .lines = std::move(lines),
                        .sentence = std::move(sentence)});
    }
  }

  void included_files(std::vector<Warning>& result) {
    const std::string where = scope_.name_of(scoping_.file);
    const auto visit = [&](std::size_t file, const std::string& phrase) {
      if (file >= scope_.size() || !contains_word(scope_.text(file), scoping_.name)) return;
      examined_.insert(file);
      const std::string shown = scope_.name_of(file);
      const auto tokens = vlog_parser::tokenize(scope_.text(file));
      const scope::Analysis* analysis = tokens ? scope_.analysis(file) : nullptr;
      if (!tokens || !analysis) {
        result.push_back({.kind = Warning::Kind::Included,
                          .file = scope_.path(file),
                          .sentence = fmt::format("{}: `{}` is spelled in {}, which tarvex could not read, and was "
                                                  "left unchanged.",
                                                  shown, name(), phrase)});
        return;
      }
      const auto& semantics = analysis->semantics;
      const PositionEdits* entry = edits_of(file);
      std::vector<std::uint32_t> lines;
      std::vector<std::size_t> hidden;  // the uses the model records no reference for
      const auto& list = tokens->tokens;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Token& token = list[i];
        if (!is_name_token(*tokens, token) || (i > 0 && list[i - 1].is(Sym::Dot))) continue;
        if (inside_declaration(semantics, tokens->range_of(token))) continue;
        if (entry && within_an_edit(entry->edits, tokens->range_of(token))) continue;
        const auto* reference = semantics.reference_at(token.start());
        if (reference && reference->resolution.is_local()) continue;
        if (!reference) hidden.push_back(i);
        push_line(lines, tokens->line(token));
      }
      if (lines.empty()) return;
      told_included_.insert(scope_.path(file));
      // A use that a parse error hid is left for that error as much as for the include, and the error is what the
      // user can mend.
      std::optional<Cover> skipped = hidden.empty() ? std::nullopt : skipped_text(file);
      const bool unread = skipped && std::ranges::any_of(hidden, [&](std::size_t i) {
                            return skipped->holds(tokens->range_of(list[i]));
                          });
      std::string sentence =
          unread ? fmt::format("{}:{}: `{}` is spelled in {}, which tarvex could not read, and was left unchanged.",
                               shown, join_lines(lines, ","), name(), phrase)
                 : fmt::format(
                       "{}:{}: `{}` is used in {} and was left unchanged; tarvex does not rename inside "
                       "included text.",
                       shown, join_lines(lines, ","), name(), phrase);
      result.push_back({.kind = unread ? Warning::Kind::Unread : Warning::Kind::Included,
                        .file = scope_.path(file),
                        .lines = std::move(lines),
                        .sentence = std::move(sentence)});
    };
    const auto& home = scoping_.home;
    for (const std::size_t file : home.below) visit(file, fmt::format("a file `{}` includes", where));
    for (const std::size_t file : home.around) {
      visit(file, fmt::format("a file that includes `{}` or is included with it", where));
    }
    // A file pasted into another is read on its own, without the imports and the class around it, so its uses of a
    // package's name resolve to nothing, wherever it stands. A limited declaration reaches no file outside its home
    // but by a dotted path, which the visit passes over.
    if (scoping_.limited) return;
    for (const auto& [file, includers] : scoping_.graph.included_by) {
      if (file == scoping_.file || home.below.contains(file) || home.around.contains(file)) continue;
      const auto includer = std::ranges::find_if(includers, [&](std::size_t other) { return other != file; });
      if (includer == includers.end()) continue;
      visit(file, fmt::format("a file `{}` includes", scope_.name_of(*includer)));
    }
  }

  // The text a tolerant parse of the file skipped; none when it parsed, as only a tree with faults can hide a use.
  std::optional<Cover> skipped_text(std::size_t file) const {
    const scope::Tree tree = scope_.tree(file);
    if (!tree.file || tree.diagnostics.empty()) return std::nullopt;
    return Cover(Skipped::of(*tree.file));
  }

  // Whether the reference that spans exactly the range leads nowhere. A qualified name or an inherited member that
  // nothing answers is the unresolved stage's.
  static bool answers_nothing(const scope::Analysis& analysis, TextRange range) {
    const auto id = analysis.semantics.reference_id_at(range.start);
    if (!id) return false;
    const auto& reference = analysis.semantics.references[*id];
    if (reference.range.start != range.start || reference.range.end != range.end) return false;
    const auto& resolution = reference.resolution;
    if (resolution.is_unresolved()) return true;
    if (resolution.kind != vlog_semantic::ResolutionKind::External) return false;
    if (!resolution.candidates.empty() && resolution.candidates[0].contains("::")) return false;
    const auto* target = analysis.external.get(*id);
    return !target || target->is_unresolved();
  }

  // The uses a parse error hid from the model: in the text a tolerant parse skipped, where the model records nothing,
  // and where the construct around a use was lost with the error, so that the use now leads nowhere. Either is told
  // only of a file whose parse failed. A file the included-files stage examined has its sentence from there; the
  // unaccounted stage tells of what the model records nothing for in a file the rename edits.
  void unread_text(std::vector<Warning>& result) {
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      const std::string_view text = scope_.text(file);
      if (examined_.contains(file) || !contains_word(text, name())) continue;
      const bool edited = is_edited(file);
      const scope::Analysis* analysis = scope_.analysis(file);
      FileScan scan{.lent = scope_.tokens(file)};
      const auto* tokens = analysis ? scan.tokens_of(text) : nullptr;
      if (!tokens) continue;
      KnownRanges known = known_of(analysis->semantics);
      known.finish();
      const auto& list = tokens->tokens;
      struct Candidate {
        std::size_t token;
        bool skipped;  // else a reference that leads nowhere
      };
      std::vector<Candidate> candidates;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!is_name_token(*tokens, list[i]) || (i > 0 && list[i - 1].is(Sym::Dot))) continue;
        if (!scoping_.keeps(scope_, file, false, list[i].start())) continue;
        const TextRange range = tokens->range_of(list[i]);
        if (!known.holds(range)) {
          if (!edited) candidates.push_back({i, true});
        } else if (answers_nothing(*analysis, range)) {
          candidates.push_back({i, false});
        }
      }
      // Only then is the tree worth parsing again.
      if (candidates.empty()) continue;
      const std::optional<Cover> skipped = skipped_text(file);
      if (!skipped) continue;
      std::vector<std::uint32_t> lines;
      for (const Candidate& candidate : candidates) {
        const Token& token = list[candidate.token];
        if (!candidate.skipped || skipped->holds(tokens->range_of(token))) push_line(lines, tokens->line(token));
      }
      if (lines.empty()) continue;
      const std::string shown = scope_.name_of(file);
      std::string sentence =
          fmt::format("{}:{}: `{}` is spelled in {}, which tarvex could not read, and was left unchanged.", shown,
                      join_lines(lines, ","), name(), shown);
      result.push_back({.kind = Warning::Kind::Unread,
                        .file = scope_.path(file),
                        .lines = std::move(lines),
                        .sentence = std::move(sentence)});
    }
  }

  void unaccounted(const PositionEdits& entry, FileScan& scan, std::vector<Warning>& result) {
    if (entry.file >= scope_.size()) return;
    const scope::Analysis* analysis = scope_.analysis(entry.file);
    const std::string_view text = scope_.text(entry.file);
    const auto* tokens = analysis ? scan.tokens_of(text) : nullptr;
    if (!tokens) return;
    KnownRanges known = known_of(analysis->semantics);
    for (const TextEdit& edit : entry.edits) known.add(edit.range);
    known.finish();
    std::vector<std::pair<std::string_view, std::vector<std::uint32_t>>> groups;
    const auto& list = tokens->tokens;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!is_name_token(*tokens, list[i]) || known.holds(tokens->range_of(list[i]))) continue;
      std::string_view description = "an occurrence tarvex cannot attribute to any declaration";
      if (i > 0 && list[i - 1].is(Sym::Dot)) {
        description = "a hierarchical or member tail, which tarvex does not resolve";
      } else if (i > 0 && list[i - 1].is(Sym::Colon)) {
        const bool end_label = i > 1 && list[i - 2].kind() == TokenKind::Keyword &&
                               tokens->text(list[i - 2]).size() >= 3 && tokens->text(list[i - 2]).starts_with("end");
        description = end_label ? "an end label tarvex could not attach to its declaration"
                                : "a label tarvex records no declaration for";
      }
      auto group = std::ranges::find_if(groups, [&](const auto& g) { return g.first == description; });
      if (group == groups.end()) group = groups.insert(groups.end(), {description, {}});
      group->second.push_back(tokens->line(list[i]));
    }
    for (auto& [description, lines] : groups) {
      std::string sentence = fmt::format(
          "`{}` also occurs in {} at line(s) {} as {}; tarvex records no reference there, so it was left unchanged.",
          name(), scope_.name_of(entry.file), join_lines(lines, ", "), description);
      lines.erase(std::ranges::unique(lines).begin(), lines.end());
      result.push_back({.kind = Warning::Kind::Unattributed,
                        .file = scope_.path(entry.file),
                        .lines = std::move(lines),
                        .sentence = std::move(sentence)});
    }
  }

  scope::Scope& scope_;
  const Target& target_;
  std::span<const PositionEdits> edits_;
  trace::WarningsGroup& trace_;
  scoped::Scoping scoping_;
  std::vector<Warning> defines_, macro_uses_, assertions_, unresolved_;
  std::set<std::size_t> examined_;      // by the included-files stage
  std::set<base::Path> told_included_;  // the files it told of uses in
};

}  // namespace

std::vector<Warning> collect(scope::Scope& scope, const Target& target, std::span<const PositionEdits> edits,
                             trace::WarningsGroup& trace) {
  return Pass(scope, target, edits, trace).run();
}

}  // namespace vlog_refactor::rename::warnings
