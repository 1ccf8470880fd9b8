#include "vlog_semantic/imports/reach.hpp"

#include <fmt/core.h>

#include "vlog_parser/defines.hpp"

namespace vlog_semantic::imports {
namespace {

using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_parser::TokenList;

// The methods that are defined outside a class are part of it too.
void add_definitions_outside(const Semantics& model, ScopeId id, TextRange whole, std::vector<TextRange>& ranges) {
  if (model.scopes[id].kind != ScopeKind::Class) return;
  for (const ScopeId child : model.scopes[id].children) {
    if (!whole.contains(model.scopes[child].range)) ranges.push_back(model.scopes[child].range);
    add_definitions_outside(model, child, whole, ranges);
  }
}

// The tokens of a scope, as runs in source order. None holds the end of the file, so each token has a next.
std::vector<std::span<const Token>> tokens_of(const Semantics& model, const TokenList& tokens, ScopeId scope) {
  std::vector<TextRange> ranges{model.scopes[scope].range};
  add_definitions_outside(model, scope, ranges[0], ranges);
  std::ranges::sort(ranges);

  const auto first_from = [&](std::uint32_t offset) {
    return std::partition_point(tokens.begin(), tokens.end() - 1,
                                [offset](const Token& token) { return token.start() < offset; });
  };
  std::vector<std::span<const Token>> runs;
  runs.reserve(ranges.size());
  for (const TextRange range : ranges) runs.emplace_back(first_from(range.start), first_from(range.end));
  return runs;
}

base::Result<void> require_plain(const TokenList& tokens, const Token& token) {
  if (!token.is_macro() && !token.is(TokenKind::Directive)) return {};
  const std::string_view word = vlog_parser::directive_word(tokens.text(token));
  if (token.is_macro()) {
    return base::fail(
        fmt::format("the macro `{}` is used on line {}, and tarvex does not expand macros, so it cannot tell which "
                    "imports this scope needs.",
                    word, tokens.line(token)));
  }
  if (vlog_parser::is_conditional_word(word)) {
    return base::fail(
        fmt::format("this scope is conditionally compiled (line {}), so which imports it needs depends on the "
                    "configuration; tarvex does not preprocess.",
                    tokens.line(token)));
  }
  if (word != "include") return {};
  return base::fail(
      fmt::format("this scope includes a file on line {}, and tarvex does not read included text, so it cannot tell "
                  "which imports this scope needs.",
                  tokens.line(token)));
}

class Collector {
 public:
  Collector(const Semantics& model, const TokenList& tokens, ScopeId scope, Packages& packages)
      : model_(model), tokens_(tokens), scope_(scope), packages_(packages) {}

  Reach collect() {
    for (const std::span<const Token> run : tokens_of(model_, tokens_, scope_)) {
      for (const Token& token : run) {
        if (token.is(TokenKind::Ident)) identifier(token);
        reach_.has_wildcard_connection |= token.is(Sym::Dot) && after(token).is(Sym::Star);
      }
    }
    return std::move(reach_);
  }

 private:
  static const Token& after(const Token& token) { return *std::next(&token); }
  // The end of the file stands in for what is before its start.
  const Token& before(const Token& token) const {
    return &token == &tokens_[0] ? tokens_.tokens.back() : *std::prev(&token);
  }

  void identifier(const Token& token) {
    const Reference* reference = model_.reference_at(token.start());
    if (reference && (reference->role == Role::Name || is_forward_typedef(*reference, token))) {
      plain_name(*reference, token);
    } else if (reference ? stands_for_another(*reference, token) : is_unread(token)) {
      reach_.names[tokens_.text(token)].sure = true;
    }
  }

  bool is_forward_typedef(const Reference& reference, const Token& token) const {
    const Token& word = before(token).is(Kw::Class) ? before(before(token)) : before(token);
    return reference.role == Role::Declaration && word.is(Kw::Typedef);
  }

  // The shorthand `.a` also names a signal, and a key of an unknown type may be an imported enumerator.
  static bool stands_for_another(const Reference& reference, const Token& token) {
    return (reference.role == Role::Formal && !after(token).is(Sym::LParen)) ||
           (reference.role == Role::Key && !reference.resolution.is_local());
  }

  // In text that was not parsed, for one.
  bool is_unread(const Token& token) const {
    return !is_any_of(before(token).sym(), Sym::Dot, Sym::ColonColon) && !model_.symbol_at(token.start());
  }

  void plain_name(const Reference& reference, const Token& token) {
    if (!is_within(reference.scope) || (reference.found_in && is_within(*reference.found_in))) return;
    const Mark mark = may_be_inherited(reference) ? Mark{.unsure = &reference} : Mark{.sure = true};
    reach_.names[reference.name].add(mark);
    if (!reach_.unexplained.sure && !is_explained(reference, token)) reach_.unexplained.add(mark);
  }

  bool is_within(ScopeId inner) const {
    while (inner > scope_) inner = *model_.scopes[inner].parent;
    return inner == scope_;
  }

  bool may_be_inherited(const Reference& reference) {
    if (reference.resolution.kind != ResolutionKind::Inherited) return false;
    std::optional<ScopeId> id = reference.scope;
    while (id && model_.scopes[*id].base != reference.resolution.base()) id = model_.scopes[*id].parent;
    return id && packages_.reader().lookup().chain_of(*id).beyond.is_outside();
  }

  bool is_explained(const Reference& reference, const Token& token) {
    if (reference.resolution.is_local() || resolve::is_builtin_name(reference.name)) return true;
    const NameId name = packages_.reader().name(reference.name).id;
    const auto provides = [&](const PackagePaths::Path& path) {
      return packages_.provides(path.written.package, reference.name);
    };
    for (std::optional<ScopeId> id = reference.scope; id; id = model_.scopes[*id].parent) {
      const PackagePaths* paths = model_.storage->imports.find(*id);
      if (paths && (paths->named.contains(name) || std::ranges::any_of(paths->wildcards, provides))) return true;
    }
    return after(token).is(Sym::ColonColon) && packages_.is_known(reference.name);
  }

  const Semantics& model_;
  const TokenList& tokens_;
  ScopeId scope_;
  Packages& packages_;
  Reach reach_;
};

}  // namespace

base::Result<void> require_plain_text(const Semantics& model, const TokenList& tokens, ScopeId scope) {
  for (const std::span<const Token> run : tokens_of(model, tokens, scope)) {
    for (const Token& token : run) TRY(require_plain(tokens, token));
  }
  return {};
}

Reach reach_of(const Semantics& model, const TokenList& tokens, ScopeId scope, Packages& packages) {
  return Collector(model, tokens, scope, packages).collect();
}

}  // namespace vlog_semantic::imports
