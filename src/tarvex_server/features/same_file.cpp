#include "tarvex_server/features/same_file.hpp"

#include <optional>

#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/features/type_def.hpp"
#include "tarvex_server/state/includes.hpp"

namespace tarvex_server::features::same_file {
namespace {

using vlog_semantic::Reference;
using vlog_semantic::Semantics;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;

bool has_define(const state::Document& document, std::string_view name) {
  for (auto entry = document.defines.entries.rbegin(); entry != document.defines.entries.rend(); ++entry) {
    if (entry->name == name && entry->kind == vlog_parser::DefineKind::Define) return true;
  }
  return false;
}

// The macro named by the use at the offset, when there is one.
std::optional<std::string_view> macro_at(const state::Document& document, std::uint32_t offset) {
  const vlog_parser::Token* token = nav::macro_use_at(document, offset);
  if (!token) return std::nullopt;
  return hover::macro_name(document.tokens.text(*token));
}

// The local symbol of the reference at the offset, else the symbol declared there.
std::optional<SymbolId> target_of(const Semantics& semantics, std::uint32_t offset) {
  if (const Reference* reference = semantics.reference_at(offset)) {
    if (reference->resolution.is_local()) return reference->resolution.symbol;
  }
  return semantics.symbol_at(offset);
}

bool is_external(const Reference* reference) { return reference && !reference->resolution.is_local(); }

}  // namespace

bool defined_here(const state::Document& document, std::uint32_t offset) {
  if (state::includes::include_at(document.text(), document.line_index, offset)) return false;
  if (const auto name = macro_at(document, offset)) return has_define(document, *name);
  return !is_external(document.semantics.reference_at(offset));
}

bool type_defined_here(const state::Document& document, std::uint32_t offset) {
  const std::optional<vlog_parser::TextRange> type = type_def::type_name(document, offset);
  return !type || defined_here(document, type->start);
}

bool hover_here(const state::Document& document, std::uint32_t offset) {
  if (const auto name = macro_at(document, offset)) return has_define(document, *name);
  return !is_external(document.semantics.reference_at(offset));
}

bool highlight_here(const state::Document& document, std::uint32_t offset) {
  const Semantics& semantics = document.semantics;
  const Reference* reference = semantics.reference_at(offset);
  if (!reference || reference->resolution.is_local() || semantics.symbol_at(offset)) return true;
  return pairs::highlights(document, offset).has_value();
}

bool cannot_leave(const state::Document& document, std::uint32_t offset) {
  if (!document.path) return true;
  const Semantics& semantics = document.semantics;
  if (is_external(semantics.reference_at(offset))) return false;
  const std::optional<SymbolId> symbol = target_of(semantics, offset);
  if (!symbol || !semantics.symbols.contains(*symbol)) return true;
  const vlog_semantic::ScopeId scope = semantics.symbols[*symbol].scope;
  if (scope == vlog_semantic::RootScope) return false;
  return !semantics.member_key(scope).has_value();
}

bool renamed_here(const state::Document& document, std::uint32_t offset) {
  if (!document.path) return true;
  const Semantics& semantics = document.semantics;
  const Reference* reference = semantics.reference_at(offset);
  if (is_external(reference)) return false;
  const std::optional<SymbolId> symbol = target_of(semantics, offset);
  if (!symbol) return true;
  if (!semantics.symbols.contains(*symbol)) return reference == nullptr;
  std::optional<vlog_semantic::ScopeId> scope = semantics.symbols[*symbol].scope;
  if (*scope == vlog_semantic::RootScope) return false;
  // A name inside a unit that other files can name may be reached from them.
  for (std::size_t steps = 0; scope && semantics.scopes.contains(*scope) && steps <= semantics.scopes.size(); ++steps) {
    const vlog_semantic::Scope& here = semantics.scopes[*scope];
    if (here.owner && semantics.symbols.contains(*here.owner)) {
      const vlog_semantic::Symbol& owner = semantics.symbols[*here.owner];
      if (owner.scope == vlog_semantic::RootScope &&
          vlog_semantic::is_any_of(owner.kind, SymbolKind::Module, SymbolKind::Interface, SymbolKind::Package,
                                   SymbolKind::Typedef, SymbolKind::Class))
        return false;
    }
    scope = here.parent;
  }
  return true;
}

}  // namespace tarvex_server::features::same_file
