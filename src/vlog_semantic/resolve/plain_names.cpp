// A plain name where the walk stands: inside a `with` clause or a `bind` it is more than a lookup.
#include <string>

#include "base/ascii.hpp"
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {
namespace {

constexpr std::size_t MaxEnumeratorDigits = 20;

// `R3`, where the file has `enum {R[4]}`.
bool is_ranged_enumerator(std::string_view name, const base::FlatSet<std::string_view>& stems) {
  for (std::size_t digits = 0; digits < MaxEnumeratorDigits && base::is_digit(name.back()); ++digits) {
    name.remove_suffix(1);
    if (stems.contains(name)) return true;
  }
  return false;
}

// `\a ` and `a` are one name to a compiler.
std::string other_escaping(std::string_view name) {
  return name.starts_with('\\') ? std::string(name.substr(1)) : '\\' + std::string(name);
}

}  // namespace

Meaning Resolver::name(const ast::Name& written, Want want) {
  if (in_cross_ && is_any_of(want, Want::Value, Want::Head)) want = Want::Cover;
  const Meaning meaning = meaning_of(intern(written), want);
  record(written.range, meaning);
  return meaning;
}

Meaning Resolver::step(const Meaning& owner, const ast::Name& written, Access access) {
  const Meaning meaning = paths_.step(owner, intern(written), access);
  record(written.range, meaning);
  return meaning;
}

Meaning Resolver::meaning_of(Name name, Want want) {
  if (item_site_ && name.text == "item") return {.site = *item_site_};
  if (!clause_ || is_any_of(want, Want::Type, Want::Design, Want::Package)) return looked_up(scope_, name, want);
  return clause_->kind == Clause::Kind::Randomize ? in_randomize(*clause_, name, want) : in_bind(*clause_, name, want);
}

Meaning Resolver::looked_up(ScopeId scope, Name name, Want want) {
  Meaning meaning = paths_.first(viewpoint(scope), name, want);
  if (meaning.is_unresolved() && may_be_declared_unseen(scope, name, want)) meaning.resolution = Resolution::open();
  return meaning;
}

// Unresolved is an accusation, so it is withheld where the file or the language may declare the name out of sight.
bool Resolver::may_be_declared_unseen(ScopeId scope, Name name, Want want) const {
  bool has_builtins = want == Want::Callee;
  // A file-level include is one of macros, as a rule.
  for (ScopeId id = scope; id != RootScope; id = *model_.scopes[id].parent) {
    if (model_.scopes[id].has_include) return true;
    has_builtins |= is_any_of(model_.scopes[id].kind, ScopeKind::Class, ScopeKind::Covergroup);
  }
  return (has_builtins && is_builtin_name(name.text)) || bindings_.unparsed_words.contains(name.text) ||
         is_ranged_enumerator(name.text, bindings_.enumerator_stems) ||
         !model_.symbols_named(other_escaping(name.text)).empty();
}

// A variable of a `foreach` or a `with` inside the clause.
bool Resolver::is_declared_in(const Meaning& meaning, const Clause& clause) const {
  return meaning.symbol() && clause.range.contains(model_.symbols[*meaning.symbol()].name_range);
}

Meaning Resolver::in_randomize(const Clause& clause, Name name, Want want) {
  if (name.text == "this") return {.site = clause.subject};
  Meaning meaning = looked_up(scope_, name, want);
  if (!meaning.resolution || is_declared_in(meaning, clause)) return meaning;

  Site object = clause.subject;
  if (object.is_inside() && model_.scopes[object.scope].kind == ScopeKind::Class) {
    if (const std::optional<SymbolId> member = paths_.member(object.scope, name))
      return paths_.local(*member, name, Role::Member);
    if (const Site beyond = paths_.lookup().chain_of(object.scope).beyond; beyond.is_outside()) object = beyond;
  }
  if (meaning.symbol()) return meaning;

  Resolution& resolution = *meaning.resolution;
  if (resolution.is_unresolved() && !object.is_inside()) resolution = Resolution::open();
  if (object.is_outside()) {
    const auto after_members = [&](Spellings others) {
      return SpellingList(storage_.spellings).add(object.prefixes, name.text).add(others).done();
    };
    resolution.candidates = after_members(resolution.candidates);
    meaning.site = Site::outside(after_members(meaning.site.prefixes)).marked(meaning.site.hierarchical);
  }
  return meaning;
}

// The values of a `bind` are read in its target.
Meaning Resolver::in_bind(const Clause& clause, Name name, Want want) {
  Meaning at_bind = looked_up(scope_, name, want);
  if (!at_bind.resolution || is_declared_in(at_bind, clause)) return at_bind;

  const Site& target = clause.subject;
  if (target.is_inside()) return looked_up(nearest_lexical(model_, target.scope), name, want);
  if (target.is_nothing() && at_bind.is_unresolved()) at_bind.resolution = Resolution::open();
  const bool is_genvar = at_bind.symbol() && model_.symbols[*at_bind.symbol()].kind == SymbolKind::Genvar;
  if (target.is_nothing() || want == Want::Prefix || is_genvar) return at_bind;

  const Spellings in_target = storage_.spellings.only(target.prefixes.back(), name.text);
  const Spellings imported = paths_.lookup().imported_spellings(scope_, name);
  return {
      .name = name,
      .resolution = Resolution::external(SpellingList(storage_.spellings).add(imported).add(in_target).done(), true),
      .hierarchical = true,
      .site = Site::outside(in_target).marked()};
}

}  // namespace vlog_semantic::resolve
