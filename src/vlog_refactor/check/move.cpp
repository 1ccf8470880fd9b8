// The verification of edits that move or restructure text: the last step of every structural refactoring.
#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/check/after.hpp"
#include "vlog_refactor/check/arms.hpp"
#include "vlog_refactor/check/heads.hpp"
#include "vlog_refactor/check/implicit.hpp"
#include "vlog_refactor/check/ledger.hpp"
#include "vlog_refactor/check/opaque.hpp"
#include "vlog_refactor/check/overlaps.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/check/writes.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::check {

namespace {

using ledger::Counts;
using ledger::Kept;

struct Moved {
  std::string name;
  ledger::Ledger ledger;
  bool receiving = false;
};

// The edits are ordered, disjoint, inside the text and on character boundaries, and applying them back to front
// gives what `apply` gave.
bool edits_are_sound(std::string_view text, std::span<const TextEdit> edits, std::string_view applied) {
  std::uint32_t previous_end = 0;
  for (const TextEdit& edit : edits) {
    if (edit.range.start < previous_end || edit.range.start > edit.range.end || edit.range.end > text.size() ||
        !base::is_char_boundary(text, edit.range.start) || !base::is_char_boundary(text, edit.range.end)) {
      return false;
    }
    previous_end = edit.range.end;
  }
  // Gather the slices back to front, then join them once.
  std::vector<std::string_view> slices;
  std::size_t end = text.size();
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    slices.push_back(text.substr(edit->range.end, end - edit->range.end));
    slices.push_back(edit->new_text);
    end = edit->range.start;
  }
  slices.push_back(text.substr(0, end));
  std::string rebuilt;
  rebuilt.reserve(applied.size());
  for (auto slice = slices.rbegin(); slice != slices.rend(); ++slice) rebuilt.append(*slice);
  return rebuilt == applied;
}

std::size_t at(const Counts& counts, const Kept& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

// Each edit of a moving file may write a comment or attribute only as often as it deletes it.
base::Result<void> per_edit_balance(const ledger::Split& split, std::span<const TextEdit> edits, TextRange moving,
                                    std::string_view operation, std::string_view file) {
  std::int64_t delta = 0;
  for (std::size_t e = 0; e < edits.size(); ++e) {
    const TextEdit& edit = edits[e];
    const auto start = static_cast<std::uint32_t>(std::max<std::int64_t>(0, delta + edit.range.start));
    const TextRange span{start, static_cast<std::uint32_t>(start + edit.new_text.size())};
    delta += std::int64_t(edit.new_text.size()) - (std::int64_t(edit.range.end) - edit.range.start);
    Counts written, deleted;
    for (const auto& [range, piece] : split.after) {
      if (span.contains(range)) {
        if (auto key = ledger::kept_of(piece)) ++written[*key];
      }
    }
    if (!edit.range.empty()) {
      for (const auto& [range, piece] : split.before) {
        if (!range.overlaps(edit.range) || (!moving.empty() && moving.contains(range))) continue;
        if (auto key = ledger::kept_of(piece)) ++deleted[*key];
      }
    }
    std::vector<Kept> keys;
    for (const auto& [key, _] : written) keys.push_back(key);
    for (const auto& [key, _] : deleted) keys.push_back(key);
    std::ranges::sort(keys);
    keys.erase(std::ranges::unique(keys).begin(), keys.end());
    for (const Kept& key : keys) {
      const std::size_t w = at(written, key), d = at(deleted, key);
      const bool fails = moving.empty() ? w < d : (w != d && !(w > d && key.text == ledger::Placeholder));
      if (!fails) continue;
      if (w < d) {
        return base::fail(fmt::format(
            "{0} would delete the {1} `{2}` in {3} and not write it back where it was; only the text a move carries "
            "may take one elsewhere, and {1}s are never dropped, so nothing was edited.",
            operation, key.kind, key.text, file));
      }
      return base::fail(fmt::format(
          "{0} would write the {1} `{2}` {3} in {4} at an edit that deletes it {5}; {1}s are never duplicated, so "
          "nothing was edited.",
          operation, key.kind, key.text, ledger::times(w), file, ledger::times(d)));
    }
  }
  return {};
}

// Where each edit's text stands in the new text, or what each edit replaces in the old one.
std::vector<TextRange> edit_ranges(std::span<const TextEdit> edits, bool in_new_text) {
  std::vector<TextRange> ranges;
  std::int64_t delta = 0;
  for (const TextEdit& edit : edits) {
    if (in_new_text) {
      const auto start = static_cast<std::uint32_t>(std::max<std::int64_t>(0, delta + edit.range.start));
      ranges.push_back({start, static_cast<std::uint32_t>(start + edit.new_text.size())});
    } else {
      ranges.push_back(edit.range);
    }
    delta += std::int64_t(edit.new_text.size()) - (std::int64_t(edit.range.end) - edit.range.start);
  }
  return ranges;
}

// What the checks read of each text, made once for all of them: a file as it stands through the scope's tokens and
// tree (lexed here only when the scope holds no tokens of it), and each edited text lexed once into its
// `EditedSource` and parsed once.
class Readings {
 public:
  Readings(scope::Scope& scope, std::span<EditedSource> edited)
      : scope_(scope), edited_(edited), lexed_(scope.size()), parses_(edited.size()) {
    for (EditedSource& source : edited) {
      if (source.tokens) continue;
      if (auto tokens = vlog_parser::tokenize(source.text)) source.tokens = std::move(*tokens);
    }
  }

  // None for a text that does not lex.
  const vlog_parser::TokenList* old_tokens(std::size_t file) {
    if (const vlog_parser::TokenList* held = scope_.tokens(file)) return held;
    Lexed& lexed = lexed_[file];
    if (!lexed.done) {
      if (auto tokens = vlog_parser::tokenize(scope_.text(file))) lexed.tokens = std::move(*tokens);
      lexed.done = true;
    }
    return lexed.tokens ? &*lexed.tokens : nullptr;
  }
  scope::Tree old_tree(std::size_t file) const { return scope_.tree(file); }

  // By the position of the file's entry among the edits.
  const vlog_parser::TokenList* new_tokens(std::size_t entry) const {
    return edited_[entry].tokens ? &*edited_[entry].tokens : nullptr;
  }
  const vlog_parser::TolerantParse& new_parse(std::size_t entry) {
    std::optional<vlog_parser::TolerantParse>& parse = parses_[entry];
    if (!parse) {
      const vlog_parser::TokenList* tokens = new_tokens(entry);
      parse = tokens ? vlog_parser::parse_tolerant(*tokens) : vlog_parser::parse_source_tolerant(edited_[entry].text);
    }
    return *parse;
  }

 private:
  struct Lexed {
    bool done = false;
    std::optional<vlog_parser::TokenList> tokens;
  };

  scope::Scope& scope_;
  std::span<EditedSource> edited_;
  std::vector<Lexed> lexed_;
  std::vector<std::optional<vlog_parser::TolerantParse>> parses_;
};

// A header element that no edit touches keeps the direction and type it had: removing `b` from
// `(input a, output [7:0] b, c)` must not leave `c` to inherit `input`.
base::Result<void> heads_alike(const vlog_parser::ast::SourceFile& old_file, std::string_view old_text,
                               const vlog_parser::ast::SourceFile& new_file, std::string_view new_text,
                               std::span<const TextEdit> edits, const Shifts::View& shifts, std::string_view operation,
                               std::string_view file) {
  const RangeOverlaps edited(edit_ranges(edits, false)), written(edit_ranges(edits, true));
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> after;
  for (Head& head : heads(new_file, new_text)) {
    if (!written.any({head.start, head.end})) after.emplace(std::pair(head.start, head.end), std::move(head.head));
  }
  for (const Head& head : heads(old_file, old_text)) {
    // An element whose own head is edited means what the edit makes it; those that inherit from it are compared.
    if (edited.any({std::min(head.from, head.start), head.end})) continue;
    const TextRange moved = shifts.map({head.start, head.end});
    const auto found = after.find({moved.start, moved.end});
    if (found == after.end() || found->second == head.head) continue;
    return base::fail(fmt::format("{} would change what the declaration of `{}` means in {}; no edits were made.",
                                  operation, head.name, file));
  }
  return {};
}

// Where a list reads an empty element: `, )`, `( ,` and `, ,`. A positional connection list may leave a port
// open so, which is why only gaps that appear under one choice of the directives and not in the whole text count.
std::int64_t gaps(const vlog_parser::TokenList& tokens) {
  std::int64_t found = 0;
  for (std::size_t k = 1; k < tokens.size(); ++k) {
    const vlog_parser::Token &left = tokens[k - 1], &right = tokens[k];
    if ((left.is(vlog_parser::Sym::Comma) || left.is(vlog_parser::Sym::LParen)) &&
        (right.is(vlog_parser::Sym::Comma) || right.is(vlog_parser::Sym::RParen)) &&
        !(left.is(vlog_parser::Sym::LParen) && right.is(vlog_parser::Sym::RParen))) {
      ++found;
    }
  }
  return found;
}

// How a text that one choice of the directives leaves reads: a text that does not lex has one diagnostic and no
// gaps, as its tolerant parse has.
struct ArmReading {
  std::size_t diagnostics = 1;
  std::int64_t gaps = 0;
};

ArmReading read_arm(std::string_view text) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return {};
  return {vlog_parser::parse_tolerant(*tokens).diagnostics.size(), gaps(*tokens)};
}

// Under every choice of its conditional directives the file parses after the edits as well as before, and its
// lists gain no empty element that the whole text does not gain. Each name is tried alone defined and alone
// undefined, and all of them together.
base::Result<void> arms_parse(const vlog_parser::TokenList* old_tokens, const vlog_parser::TokenList* new_tokens,
                              std::string_view operation, std::string_view file) {
  if (!old_tokens || !new_tokens) return {};
  std::vector<std::string> names = conditions(*new_tokens);
  for (std::string& name : conditions(*old_tokens)) names.push_back(std::move(name));
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
  if (names.empty()) return {};
  using Defined = std::set<std::string, std::less<>>;
  std::vector<std::pair<Defined, std::string>> choices;
  const bool alone = names.size() == 1;
  for (const std::string& name : names) {
    const std::string only =
        alone ? fmt::format("where `{}` is defined", name) : fmt::format("where only `{}` is defined", name);
    choices.push_back({Defined{name}, only});
    Defined others(names.begin(), names.end());
    others.erase(name);
    choices.push_back({std::move(others), alone ? fmt::format("where `{}` is not defined", name)
                                                : fmt::format("where all but `{}` are defined", name)});
  }
  if (!alone) choices.push_back({Defined(names.begin(), names.end()), "where all of its conditions are defined"});
  const std::int64_t whole = gaps(*new_tokens) - gaps(*old_tokens);
  for (const auto& [defined, where] : choices) {
    const ArmReading before = read_arm(configured(*old_tokens, defined));
    const ArmReading after = read_arm(configured(*new_tokens, defined));
    if (after.diagnostics > before.diagnostics || after.gaps - before.gaps > whole) {
      return base::fail(fmt::format("{} would leave {} unparseable {}; no edits were made.", operation, file, where));
    }
  }
  return {};
}

// The names a text leaves unsettled: those that resolve to nothing, and parameters and types read before their
// declaration. Moved text may take such a name from one file to another, but an edit must never make more of them:
// a port type whose import stayed behind, or a header that reads a parameter the body declares.
class LooseEnds {
 public:
  void add(const vlog_semantic::Semantics& semantics, const vlog_semantic::workspace::ExternalResolutions& external,
           int sign) {
    for (const vlog_semantic::ReferenceId id : semantics.references.ids()) {
      if (const auto name = loose(semantics, external, id)) counts_[std::string(*name)] += sign;
    }
  }

  // The first name of the file that the edits leave unsettled more often than before.
  std::optional<std::string> first_gained(const vlog_semantic::Semantics& semantics,
                                          const vlog_semantic::workspace::ExternalResolutions& external) const {
    for (const vlog_semantic::ReferenceId id : semantics.references.ids()) {
      const auto name = loose(semantics, external, id);
      if (!name) continue;
      const auto found = counts_.find(*name);
      if (found != counts_.end() && found->second > 0) return std::string(*name);
    }
    return std::nullopt;
  }

 private:
  static std::optional<std::string_view> loose(const vlog_semantic::Semantics& semantics,
                                               const vlog_semantic::workspace::ExternalResolutions& external,
                                               vlog_semantic::ReferenceId id) {
    using vlog_semantic::ResolutionKind;
    using vlog_semantic::SymbolKind;
    const auto& reference = semantics.references[id];
    const auto& resolution = reference.resolution;
    if (resolution.kind == ResolutionKind::Unresolved) return reference.name;
    if (resolution.kind == ResolutionKind::External) {
      const auto* target = external.get(id);
      return !target || target->is_unresolved() ? std::optional(reference.name) : std::nullopt;
    }
    if (resolution.kind != ResolutionKind::Local || std::to_underlying(resolution.symbol) >= semantics.symbols.size()) {
      return std::nullopt;
    }
    const auto& symbol = semantics.symbols[resolution.symbol];
    const bool ordered = symbol.is_type || vlog_semantic::is_any_of(symbol.kind, SymbolKind::Param,
                                                                    SymbolKind::Localparam, SymbolKind::Typedef);
    // The formal of a named connection names another unit's parameter, which may be declared anywhere: `.W(W)`
    // instantiates a module that the same file declares further down.
    const bool read_early =
        reference.role != vlog_semantic::Role::Declaration && reference.role != vlog_semantic::Role::EndLabel &&
        reference.role != vlog_semantic::Role::Formal && reference.range.start < symbol.name_range.start;
    return ordered && read_early ? std::optional(reference.name) : std::nullopt;
  }

  std::map<std::string, std::int64_t, std::less<>> counts_;
};

// The names that macro arguments or verbatim text spell in the text a move takes, which no reference stands for.
// Text copied out of a module (an inlined body) spells names that all must be replaced where it lands; text carried
// out of a module spells names declared outside it that must cross, so each must name something where it lands.
base::Result<void> opaque_names_land(scope::Scope& scope, std::span<const PositionEdits> edits, Readings& readings,
                                     std::span<const Moving> moving, const AfterState& after,
                                     std::string_view operation) {
  std::set<std::string, std::less<>> replaced, crossing;
  for (const Moving& entry : moving) {
    if (entry.range.empty() || entry.file >= scope.size()) continue;
    const scope::Analysis* analysis = scope.analysis(entry.file);
    const vlog_parser::TokenList* tokens = readings.old_tokens(entry.file);
    if (!tokens || !analysis) continue;
    for (const OpaqueWord& word :
         opaque_words(*tokens, *readings.old_tree(entry.file).file, std::span(&entry.range, 1))) {
      const auto declaration = rename::sites::nearest(analysis->semantics, word.offset, word.name);
      if (!declaration) continue;
      const TextRange declared = analysis->semantics.symbols[*declaration].name_range;
      if (entry.copy_only && entry.range.contains(declared)) replaced.emplace(word.name);
      if (!entry.copy_only && !entry.range.contains(declared)) crossing.emplace(word.name);
    }
  }
  if (replaced.empty() && crossing.empty()) return {};
  for (const Moving& entry : moving) {
    if (!entry.range.empty() || entry.copy_only) continue;
    const auto found = std::ranges::find(edits, entry.file, &PositionEdits::file);
    if (found == edits.end()) continue;
    const auto at = static_cast<std::size_t>(found - edits.begin());
    const vlog_parser::TokenList* tokens = readings.new_tokens(at);
    const auto* semantics = after.analysis_of(scope.path(entry.file));
    if (!tokens || !semantics) continue;
    const std::string file = scope.name_of(entry.file);
    for (const OpaqueWord& word : opaque_words(*tokens, readings.new_parse(at).file, edit_ranges(found->edits, true))) {
      if (replaced.contains(word.name)) {
        return base::fail(fmt::format(
            "{} would copy `{}` into {} in a macro's arguments or verbatim text, which tarvex cannot rewrite; no "
            "edits were made.",
            operation, word.name, file));
      }
      if (crossing.contains(word.name) && !rename::sites::nearest(*semantics, word.offset, word.name)) {
        return base::fail(fmt::format(
            "{} would carry `{}` into {} in a macro's arguments or verbatim text, where it names nothing; no edits "
            "were made.",
            operation, word.name, file));
      }
    }
  }
  return {};
}

std::string without_space(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (!base::is_space(c)) kept.push_back(c);
  }
  return kept;
}

// A module whose text a move copies, whole or its body alone: an inlined instance of it.
struct CopiedModule {
  std::size_t file = 0;
  const vlog_parser::ast::ModuleDecl* module = nullptr;
};

std::map<std::string, CopiedModule, std::less<>> copied_modules(scope::Scope& scope, Readings& readings,
                                                                std::span<const Moving> moving) {
  std::map<std::string, CopiedModule, std::less<>> copied;
  for (const Moving& entry : moving) {
    if (!entry.copy_only || entry.range.empty() || entry.file >= scope.size()) continue;
    for (const vlog_parser::ast::Item& item : readings.old_tree(entry.file).file->items) {
      const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>();
      if (module && (entry.range.contains(item.range) || item.range.contains(entry.range))) {
        copied.emplace(std::string(module->name.text), CopiedModule{entry.file, module});
      }
    }
  }
  return copied;
}

// An instance of a copied module that an edit of a receiving file replaces: the edit's text is the body written
// out in its place, which is where the body's names must keep what the instance gave them.
struct InlinedSite {
  std::size_t file = 0;   // the receiving file's scope position
  std::size_t entry = 0;  // its position among the edits
  const vlog_parser::ast::Instantiation* instantiation = nullptr;
  const vlog_parser::ast::Instance* instance = nullptr;
  CopiedModule module;  // a copy: the sites outlive the table of copied modules they were found with
  const TextEdit* edit = nullptr;
  TextRange written;  // where the edit's text stands in the new text
};

std::vector<InlinedSite> inlined_sites(std::span<const PositionEdits> edits, Readings& readings,
                                       std::span<const Moving> moving,
                                       const std::map<std::string, CopiedModule, std::less<>>& copied) {
  std::vector<InlinedSite> sites;
  if (copied.empty()) return sites;
  for (const Moving& entry : moving) {
    if (!entry.range.empty() || entry.copy_only) continue;
    const auto found = std::ranges::find(edits, entry.file, &PositionEdits::file);
    if (found == edits.end()) continue;
    const std::vector<TextRange> written = edit_ranges(found->edits, true);
    for (const auto& [instantiation, in_bind] :
         ports::find::collect_instantiations(readings.old_tree(entry.file).file->items)) {
      const auto module = copied.find(instantiation->module_name.text);
      if (module == copied.end()) continue;
      for (const vlog_parser::ast::Instance& instance : instantiation->instances) {
        for (std::size_t e = 0; e < found->edits.size(); ++e) {
          const TextEdit& edit = found->edits[e];
          if (edit.range.empty() || !edit.range.contains(instance.range)) continue;
          sites.push_back({.file = entry.file,
                           .entry = static_cast<std::size_t>(found - edits.begin()),
                           .instantiation = instantiation,
                           .instance = &instance,
                           .module = module->second,
                           .edit = &edit,
                           .written = written[e]});
          break;
        }
      }
    }
  }
  return sites;
}

// An inlined body takes the parameter values that its instance gives: the text written where `child #(.W(16)) u`
// stood must still say `16`, or the body silently reads its default.
base::Result<void> overrides_kept(scope::Scope& scope, std::span<const PositionEdits> edits, Readings& readings,
                                  std::span<const Moving> moving, std::string_view operation) {
  namespace ast = vlog_parser::ast;
  for (const InlinedSite& site : inlined_sites(edits, readings, moving, copied_modules(scope, readings, moving))) {
    if (!site.instantiation->params) continue;
    std::vector<std::string_view> names;  // the module's parameters in order
    if (const ast::ParamPortList* params = site.module.module->params) {
      for (const auto& element : params->params) names.push_back(element.raw() ? "" : element.value.name.text);
    }
    const std::string_view text = scope.text(site.file);
    const std::string written = without_space(site.edit->new_text);
    std::size_t position = 0;
    for (const auto& element : site.instantiation->params->connections) {
      const std::size_t index = position++;
      if (element.raw() || !element.value.value() || element.value.value()->is<ast::EmptyExpr>()) continue;
      const ast::Connection& connection = element.value;
      const TextRange range = connection.value()->range;
      const std::string value = without_space(text.substr(range.start, range.end - range.start));
      if (value.empty() || written.contains(value)) continue;
      const std::string_view parameter = !connection.is_positional() ? connection.name.text
                                         : index < names.size()      ? names[index]
                                                                     : std::string_view();
      return base::fail(
          fmt::format("{} would drop the value `{}` that `{}` gives the parameter `{}` in {}; no edits were made.",
                      operation, value, site.instance->name.text, parameter, scope.name_of(site.file)));
    }
  }
  return {};
}

// The `localparam`s written for an inlined body's parameters keep each parameter's type: `B` of
// `#(parameter int A = 1, logic [3:0] B = 2)` stays four bits wide, and `W` of `#(int W = 8)` an `int`. Each is
// known by the parameter's name, alone or behind the instance's name and `_`.
base::Result<void> parameter_types_kept(scope::Scope& scope, std::span<const PositionEdits> edits,
                                        std::span<const EditedSource> edited, Readings& readings,
                                        std::span<const Moving> moving, std::string_view operation) {
  for (const InlinedSite& site : inlined_sites(edits, readings, moving, copied_modules(scope, readings, moving))) {
    const vlog_parser::ast::ParamPortList* params = site.module.module->params;
    if (!params) continue;
    const std::vector<Head> types = parameter_types(*params, scope.text(site.module.file));
    const std::string prefix = std::string(site.instance->name.text) + "_";
    for (const Head& local :
         declared_parameter_types(readings.new_parse(site.entry).file, edited[site.entry].text, site.written)) {
      const auto origin = std::ranges::find_if(
          types, [&](const Head& param) { return local.name == param.name || local.name == prefix + param.name; });
      if (origin == types.end() || origin->type == local.type) continue;
      return base::fail(
          fmt::format("{} would declare `{}` in {} with another type than it has in {}; no edits were made.", operation,
                      local.name, scope.name_of(site.file), scope.name_of(site.module.file)));
    }
  }
  return {};
}

// A name that an inlined instance connects to a port keeps its meaning wherever the body now spells it in its
// place: with `.a(x)`, a declaration of `x` in the body, in one of its blocks or not, would capture the substituted
// name. `.a` alone connects the `a` that is visible at the instance.
base::Result<void> connections_kept(scope::Scope& scope, std::span<const PositionEdits> edits, Readings& readings,
                                    std::span<const Moving> moving, const Shifts& shifts, const AfterState& after,
                                    std::string_view operation) {
  namespace ast = vlog_parser::ast;
  const Shifts none;
  for (const InlinedSite& site : inlined_sites(edits, readings, moving, copied_modules(scope, readings, moving))) {
    const scope::Analysis* before = scope.analysis(site.file);
    const base::Path& path = scope.path(site.file);
    const vlog_semantic::Semantics* now = after.analysis_of(path);
    if (!before || !now) continue;
    std::optional<vlog_semantic::workspace::ExternalResolutions> resolved;
    for (const ast::Connection& connection : ast::parsed(site.instance->connections)) {
      if (connection.is_wildcard()) continue;
      std::string_view name;
      Anchor meant{Anchor::Unresolved{}};
      if (const auto value = connection.value() ? connection.value()->get_if<ast::Ident>() : std::nullopt) {
        const auto id = before->semantics.reference_id_at(connection.value()->range.start);
        if (!id) continue;
        name = value->name;
        meant = anchor_of(before->semantics, before->external, scope.index(), path, shifts, *id);
      } else if (!connection.value() && !connection.is_positional()) {
        name = connection.name.text;
        const auto symbol = rename::sites::nearest(before->semantics, site.instance->range.start, name);
        if (!symbol) continue;
        const TextRange moved = shifts.map(path, before->semantics.symbols[*symbol].name_range);
        meant = {Anchor::Local{moved.start, moved.end}};
      } else {
        continue;
      }
      if (!resolved) resolved = after.external_of(*now, path);
      for (const vlog_semantic::ReferenceId id : now->references.ids()) {
        const vlog_semantic::Reference& reference = now->references[id];
        if (reference.role != vlog_semantic::Role::Name || reference.name != name ||
            !site.written.contains(reference.range)) {
          continue;
        }
        if (anchor_of(*now, *resolved, after.index, path, none, id) == meant) continue;
        return base::fail(fmt::format(
            "{} would make `{}` in {} name something other than what the instance `{}` connects to `{}`; no edits "
            "were made.",
            operation, name, scope.name_of(site.file), site.instance->name.text, site.instantiation->module_name.text));
      }
    }
  }
  return {};
}

// A signal carried across into a port of the receiving module keeps its type, as written or inherited in the
// header of the module the text leaves: `b` of `input logic [7:0] a, b` stays eight bits wide.
base::Result<void> crossing_types_kept(scope::Scope& scope, std::span<const PositionEdits> edits,
                                       std::span<const EditedSource> edited, Readings& readings,
                                       std::span<const Moving> moving, std::string_view operation) {
  std::map<std::string, std::string, std::less<>> types;
  std::string giving;
  for (const Moving& entry : moving) {
    if (entry.copy_only || entry.range.empty() || entry.file >= scope.size()) continue;
    const std::string_view text = scope.text(entry.file);
    const vlog_parser::ast::SourceFile& tree = *readings.old_tree(entry.file).file;
    for (const vlog_parser::ast::Item& item : tree.items) {
      if (!item.is<vlog_parser::ast::ModuleDecl>() || !item.range.contains(entry.range)) continue;
      for (Head& head : heads(tree, text)) {
        if (head.type && item.range.start <= head.start && head.end <= item.range.end) {
          types.emplace(std::move(head.name), std::move(*head.type));
        }
      }
      // A name the header declares keeps the header's type.
      for (Head& head : body_types(*item.get_if<vlog_parser::ast::ModuleDecl>(), text)) {
        types.emplace(std::move(head.name), std::move(*head.type));
      }
    }
    giving = scope.name_of(entry.file);
  }
  if (types.empty()) return {};
  for (const Moving& entry : moving) {
    if (!entry.range.empty() || entry.copy_only) continue;
    const auto found = std::ranges::find(edits, entry.file, &PositionEdits::file);
    if (found == edits.end()) continue;
    const auto at = static_cast<std::size_t>(found - edits.begin());
    const RangeOverlaps written(edit_ranges(found->edits, true));
    for (const Head& head : heads(readings.new_parse(at).file, edited[at].text)) {
      const auto type = types.find(head.name);
      if (!head.type || type == types.end() || *head.type == type->second || !written.any({head.start, head.end})) {
        continue;
      }
      return base::fail(
          fmt::format("{} would declare `{}` in {} with another type than it has in {}; no edits were made.", operation,
                      head.name, scope.name_of(entry.file), giving));
    }
  }
  return {};
}

// The files that receive moved text write only what may be written there.
base::Result<void> writes_land(scope::Scope& scope, std::span<const PositionEdits> edits,
                               std::span<const EditedSource> edited, Readings& readings, std::span<const Moving> moving,
                               const AfterState& after, std::string_view operation) {
  for (const Moving& entry : moving) {
    if (!entry.range.empty() || entry.copy_only) continue;
    const auto found = std::ranges::find(edits, entry.file, &PositionEdits::file);
    if (found == edits.end()) continue;
    const auto at = static_cast<std::size_t>(found - edits.begin());
    const auto* semantics = after.analysis_of(edited[at].path);
    if (!semantics) continue;
    if (const auto phrase = unwritable_write(scope, readings.new_parse(at).file, *semantics,
                                             RangeOverlaps(edit_ranges(found->edits, true)))) {
      return base::fail(
          fmt::format("{} would {} in {}; no edits were made.", operation, *phrase, scope.name_of(entry.file)));
    }
  }
  return {};
}

// A name can be connected without a reference: `.a` and `.*`. Removing the port or the signal such a connection
// binds, or writing the connection out with another value, changes the design though no name changes its meaning.
// Only instances whose name no edit touches are compared, since the others have no place to compare by.
base::Result<void> implicit_connections_alike(scope::Scope& scope, std::span<const PositionEdits> edits,
                                              Readings& readings, std::span<const std::string_view> watched,
                                              std::string_view operation, std::span<const std::size_t> files,
                                              const Shifts& shifts, const AfterState& after) {
  if (watched.empty()) return {};
  const std::string_view first = watched[0], second = watched.size() > 1 ? watched[1] : watched[0];
  const Shifts none;
  for (const std::size_t file : files) {
    const auto entry = std::ranges::find(edits, file, &PositionEdits::file);
    const bool is_edited = entry != edits.end();
    if (!is_edited && !rename::sites::may_connect_implicitly(scope.text(file), watched)) continue;
    const scope::Analysis* analysis = scope.cached_analysis(file);
    if (!analysis) continue;
    const base::Path& path = scope.path(file);
    const auto untouched = [&](const implicit::Binding& binding, bool old_side) {
      if (!is_edited) return true;
      for (const TextEdit& edit : entry->edits) {
        const TextRange name{binding.start, binding.end};
        const TextRange range = old_side ? edit.range : shifts.map(path, edit.range);
        if (name.start < std::max(range.end, range.start + 1) && range.start < name.end) return false;
      }
      return true;
    };
    const vlog_parser::ast::SourceFile* old_tree = readings.old_tree(file).file;
    const implicit::BindingView before_view{old_tree, &analysis->semantics, &analysis->external, &scope.index(), &path,
                                            &none};
    std::vector<implicit::Binding> before;
    for (auto& binding : implicit::bindings(before_view, first, second)) {
      if (!untouched(binding, true)) continue;
      const TextRange moved = shifts.map(path, {binding.start, binding.end});
      binding.start = moved.start, binding.end = moved.end;
      before.push_back(std::move(binding));
    }
    std::vector<implicit::Binding> now;
    const vlog_semantic::Semantics* semantics = &analysis->semantics;
    const vlog_parser::ast::SourceFile* tree = old_tree;
    if (is_edited) {
      semantics = after.analysis_of(path);
      tree = &readings.new_parse(static_cast<std::size_t>(entry - edits.begin())).file;
      if (!semantics) continue;
    }
    const auto external = after.external_of(*semantics, path);
    const implicit::BindingView after_view{tree, semantics, &external, &after.index, &path, &none};
    for (auto& binding : implicit::bindings(after_view, first, second)) {
      if (untouched(binding, false)) now.push_back(std::move(binding));
    }
    const std::size_t longer = std::max(before.size(), now.size());
    for (std::size_t i = 0; i < longer; ++i) {
      if (i < before.size() && i < now.size() && before[i].start == now[i].start && before[i].end == now[i].end &&
          before[i].formal == now[i].formal && before[i].actual == now[i].actual) {
        continue;
      }
      const std::string& instance = i < now.size() ? now[i].instance : before[i].instance;
      return base::fail(
          fmt::format("{} would change what an implicit connection of `{}` binds in {}; no edits were made.", operation,
                      instance, scope.name_of(file)));
    }
  }
  return {};
}

}  // namespace

base::Result<void> verify_move(scope::Scope& scope, std::span<const PositionEdits> edits,
                               std::span<const std::string_view> watched, std::string_view operation,
                               std::span<const Moving> moving, std::span<const Gaining> gaining) {
  const std::string general = fmt::format("tarvex could not verify {}, so it made no edits.", operation);
  std::vector<EditedSource> edited;
  for (const PositionEdits& entry : edits) {
    if (entry.file >= scope.size()) return base::fail(general);
    edited.push_back({scope.path(entry.file), vlog_refactor::apply(scope.text(entry.file), entry.edits)});
  }

  Readings readings(scope, edited);

  struct Copied {
    std::string name;
    Counts counts;
  };
  std::vector<Copied> copied;
  for (const Moving& entry : moving) {
    if (!entry.copy_only) continue;
    if (entry.file >= scope.size()) return base::fail(general);
    const std::string file = scope.name_of(entry.file);
    if (std::ranges::find(edits, entry.file, &PositionEdits::file) != edits.end()) {
      return base::fail(
          fmt::format("{} would edit {}, which it only copies out of; no edits were made.", operation, file));
    }
    const vlog_parser::TokenList* tokens = readings.old_tokens(entry.file);
    if (!tokens) {
      return base::fail(fmt::format(
          "{} does not lex, so {} cannot say what it would copy out of it; no edits were made.", file, operation));
    }
    Copied copy{.name = file};
    if (!entry.range.empty()) {
      for (const auto& [range, piece] : ledger::pieces(*tokens)) {
        if (!entry.range.contains(range)) continue;
        if (auto key = ledger::kept_of(piece)) ++copy.counts[*key];
      }
    }
    copied.push_back(std::move(copy));
  }

  const Shifts shifts(scope.files(), edits, "");
  std::vector<Moved> moved;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const PositionEdits& entry = edits[k];
    const std::string file = scope.name_of(entry.file);
    const std::string_view old_text = scope.text(entry.file);
    if (!edits_are_sound(old_text, entry.edits, edited[k].text)) {
      return base::fail(fmt::format(
          "{} would make edits to {} that overlap or fall outside it, so tarvex cannot say what the file would "
          "become; no edits were made.",
          operation, file));
    }
    const vlog_parser::TokenList* old_tokens = readings.old_tokens(entry.file);
    const auto split = TRY(ledger::Split::read(old_tokens, readings.new_tokens(k), entry.edits, file, operation));
    const Moving* part = nullptr;
    for (std::size_t m = 0; m < std::min<std::size_t>(2, moving.size()); ++m) {
      if (moving[m].file == entry.file && !moving[m].copy_only) {
        part = &moving[m];
        break;
      }
    }
    if (part) {
      moved.push_back({.name = file,
                       .ledger = ledger::Ledger::of(split, entry.edits, part->range.start, part->range.end),
                       .receiving = part->range.empty()});
      TRY(ledger::positions_match(split, entry.edits, file, operation));
      TRY(per_edit_balance(split, entry.edits, part->range, operation, file));
    } else {
      TRY(ledger::pieces_match(split, entry.edits, file, operation));
    }
    const scope::Tree before = readings.old_tree(entry.file);
    const vlog_parser::TolerantParse& after = readings.new_parse(k);
    if (after.diagnostics.size() > before.diagnostics.size()) {
      return base::fail(fmt::format("{} would leave {} unparseable; no edits were made.", operation, file));
    }
    TRY(arms_parse(old_tokens, readings.new_tokens(k), operation, file));
    TRY(heads_alike(*before.file, old_text, after.file, edited[k].text, entry.edits,
                    shifts.view(scope.path(entry.file)), operation, file));
  }

  Counts transit;
  for (const Moved& file : moved) {
    for (const auto& [key, count] : file.ledger.carried) transit[key] += count;
  }
  for (const Copied& copy : copied) {
    for (const auto& [key, count] : copy.counts) transit[key] += count;
  }
  for (const Moved& file : moved) {
    TRY(file.ledger.check(file.name, operation, file.receiving ? transit : Counts{}));
  }
  std::vector<std::string> giving, receiving;
  for (const Copied& copy : copied) giving.push_back(copy.name);
  for (const Moved& file : moved) (file.receiving ? receiving : giving).push_back(file.name);
  for (const auto& [key, count] : transit) {
    std::int64_t landed = 0;
    for (const Moved& file : moved) {
      if (file.receiving)
        landed += std::int64_t(at(file.ledger.written, key)) - std::int64_t(at(file.ledger.deleted, key));
    }
    if (landed == std::int64_t(count)) continue;
    const std::string where = landed < 1 ? "nowhere"
                                         : fmt::format("{} into {}", ledger::times(static_cast<std::size_t>(landed)),
                                                       ledger::and_list(receiving));
    const std::string rule = landed < std::int64_t(count) ? fmt::format("{}s are never dropped", key.kind)
                                                          : fmt::format("{}s are never duplicated", key.kind);
    return base::fail(
        fmt::format("{} would carry the {} `{}` out of {} {} and write it back {}; {}, so nothing was edited.",
                    operation, key.kind, key.text, ledger::and_list(giving), ledger::times(count), where, rule));
  }

  const auto watched_positions = watched_files(scope.files(), edits, watched);
  for (const std::size_t file : watched_positions) {
    if (!scope.analysis(file)) return base::fail(general);
  }
  // The names the edits rewrite, and those they mean to give a meaning, are left out of the comparison.
  const auto edit_ranges_of = [&](std::size_t file, bool in_new_text) {
    const auto entry = std::ranges::find(edits, file, &PositionEdits::file);
    std::vector<TextRange> ranges =
        entry == edits.end() ? std::vector<TextRange>{} : edit_ranges(entry->edits, in_new_text);
    for (const Gaining& name : gaining) {
      if (name.file == file) ranges.push_back(in_new_text ? shifts.map(scope.path(file), name.range) : name.range);
    }
    return ranges;
  };

  std::vector<Print> before;
  for (const std::size_t file : watched_positions) {
    const scope::Analysis* analysis = scope.cached_analysis(file);
    before.push_back(print(analysis->semantics, analysis->external, scope.index(), scope.path(file), shifts,
                           edit_ranges_of(file, false)));
  }
  const AfterState after = after_index(scope, edited);
  for (std::size_t k = 0; k < watched_positions.size(); ++k) {
    const std::size_t file = watched_positions[k];
    const auto printed = after_print(scope, file, scope.path(file), after, edit_ranges_of(file, true));
    if (!printed) return base::fail(general);
    if (const auto difference = Print::first_difference(before[k], *printed)) {
      return base::fail(fmt::format("{} would change what {} means in {}; no edits were made.", operation, *difference,
                                    scope.name_of(file)));
    }
  }
  LooseEnds loose;
  std::vector<vlog_semantic::workspace::ExternalResolutions> resolved;
  for (const PositionEdits& entry : edits) {
    const scope::Analysis* analysis = scope.cached_analysis(entry.file);
    const auto* semantics = after.analysis_of(scope.path(entry.file));
    if (!analysis || !semantics) return base::fail(general);
    loose.add(analysis->semantics, analysis->external, -1);
    resolved.push_back(after.external_of(*semantics, scope.path(entry.file)));
    loose.add(*semantics, resolved.back(), 1);
  }
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const auto* semantics = after.analysis_of(scope.path(edits[k].file));
    if (const auto name = loose.first_gained(*semantics, resolved[k])) {
      return base::fail(fmt::format("{} would change what `{}` means in {}; no edits were made.", operation, *name,
                                    scope.name_of(edits[k].file)));
    }
  }
  TRY(opaque_names_land(scope, edits, readings, moving, after, operation));
  TRY(overrides_kept(scope, edits, readings, moving, operation));
  TRY(parameter_types_kept(scope, edits, edited, readings, moving, operation));
  TRY(connections_kept(scope, edits, readings, moving, shifts, after, operation));
  TRY(crossing_types_kept(scope, edits, edited, readings, moving, operation));
  TRY(writes_land(scope, edits, edited, readings, moving, after, operation));
  return implicit_connections_alike(scope, edits, readings, watched, operation, watched_positions, shifts, after);
}

}  // namespace vlog_refactor::check
