#include "vlog_linter/connections.hpp"

#include <algorithm>
#include <utility>

namespace vlog_linter {
namespace {

base::FlatSet<std::string_view> primitives_of(const LintContext& context) {
  base::FlatSet<std::string_view> names;
  const TokenList& tokens = context.tokens();
  for (const Token& token : context.rare_tokens()) {
    if (token.is(Kw::Primitive) && &token + 1 != tokens.end()) names.insert(unescaped(tokens.text(*(&token + 1))));
  }
  return names;
}

bool is_macro_use(const ast::Expr* value) {
  return value && value->is<ast::Ident>() && is_macro_name(value->as<ast::Ident>().name);
}

}  // namespace

Connections port_connections(const ast::Instance& instance) {
  const Connections connections = instance.connections;
  return is_readable(connections, instance.directives) ? connections : Connections{};
}

Connections parameter_overrides(const ast::Instantiation& instantiation) {
  const ast::ParamAssignments* list = instantiation.params;
  return list && is_readable(list->connections, list->directives) ? list->connections : Connections{};
}

void walk_instantiations(const LintContext& context, base::FunctionRef<void(const ast::Instantiation&)> callback) {
  for (const ast::Item& item : context.items()) {
    if (const ast::Instantiation* instantiation = visit::instantiation_of(item)) callback(*instantiation);
  }
}

void walk_nameable_instantiations(const LintContext& context,
                                  base::FunctionRef<void(const ast::Instantiation&)> callback) {
  std::optional<base::FlatSet<std::string_view>> primitives;
  walk_instantiations(context, [&](const ast::Instantiation& instantiation) {
    if (!primitives) primitives = primitives_of(context);
    if (!primitives->contains(unescaped(instantiation.module_name.text))) callback(instantiation);
  });
}

std::size_t count_positional(Connections connections) {
  std::size_t count = 0;
  for (const ast::Connection& connection : parsed(connections)) {
    if (!connection.is_positional()) continue;
    if (is_macro_use(connection.value())) return 0;
    ++count;
  }
  return count;
}

void DeclaredNames::for_each_unknown(const ast::Instantiation& instantiation, Connections connections,
                                     base::FunctionRef<void(const ast::Name&)> callback) {
  const std::string_view module = instantiation.module_name.text;
  if (connections.empty() || is_macro_name(module) || module.contains("::")) return;
  const auto judged = [](const ast::Connection& connection) {
    return !connection.is_positional() && !connection.is_wildcard() && !is_macro_name(connection.name.text);
  };
  if (oracle_.judges_names_one_by_one()) {
    for (const ast::Connection& connection : parsed(connections)) {
      const std::string_view name = unescaped(connection.name.text);
      if (judged(connection) && !oracle_.declares_or_unknown(module, list_, name)) callback(connection.name);
    }
    return;
  }
  const std::optional<Names>& declared = names_of(module);
  if (!declared) return;
  for (const ast::Connection& connection : parsed(connections)) {
    if (judged(connection) && !std::ranges::binary_search(*declared, unescaped(connection.name.text), {}, unescaped))
      callback(connection.name);
  }
}

const std::optional<DeclaredNames::Names>& DeclaredNames::names_of(std::string_view module) {
  if (const std::optional<Names>* known = by_module_.find(module)) return *known;
  std::optional<Names>& names = by_module_[module];
  if (std::optional<ModuleInterface> answer = oracle_.module_interface(module)) {
    names = std::move(*answer.*list_);
    std::ranges::sort(*names, {}, unescaped);
  }
  return names;
}

}  // namespace vlog_linter
