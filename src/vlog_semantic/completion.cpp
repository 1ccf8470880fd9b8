#include "vlog_semantic/completion.hpp"

#include "vlog_semantic/resolve/reader.hpp"

namespace vlog_semantic::resolve {

ExtendsChain extends_chain(const Semantics& model, ScopeId scope) {
  if (!model.scopes.contains(scope)) return {};
  ClassChain chain = Reader(model).lookup().chain_of(scope);
  return {.scopes = std::move(chain.scopes), .outside = chain.beyond.is_outside() ? chain.beyond.prefixes.back() : ""};
}

MemberOwner spine_site(const Semantics& model, ScopeId scope, std::span<const std::string_view> spine) {
  if (!model.scopes.contains(scope) || spine.empty()) return {};
  Reader reader(model);
  Meaning meaning = reader.paths().first({.scope = nearest_lexical(model, scope)}, reader.name(spine[0]), Want::Head);
  for (const std::string_view segment : spine.subspan(1)) {
    meaning.site.dims = 0;
    meaning = reader.paths().step(meaning, reader.name(segment), Access::Dot);
  }

  const Site& site = meaning.site;
  if (site.is_inside()) return {.scope = site.scope};
  MemberOwner owner;
  for (const std::string_view prefix : site.prefixes) owner.outside.push_back({.name = std::string(prefix)});
  if (site.is_outside()) owner.outside.back().hierarchical = site.hierarchical;
  return owner;
}

MemberOwner unit_scope(const Semantics& model, ScopeId scope, std::string_view name) {
  if (!model.scopes.contains(scope)) return {};
  Reader reader(model);
  const Found found = reader.lookup().find({.scope = nearest_lexical(model, scope)}, reader.name(name), Want::Prefix);
  if (found.symbol && is_any_of(model.symbols[*found.symbol].kind, SymbolKind::Package, SymbolKind::Class)) {
    return {.scope = model.symbols[*found.symbol].body_scope};
  }
  return {.outside = {{.name = std::string(name)}}};
}

}  // namespace vlog_semantic::resolve
