#include "vlog_refactor/rename/checks.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/vocabulary.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::rename {

using vlog_semantic::ResolutionKind;
using vlog_semantic::Semantics;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;

namespace {

bool is_unit_kind(SymbolKind kind) {
  return vlog_semantic::is_any_of(kind, SymbolKind::Module, SymbolKind::Interface, SymbolKind::Package,
                                  SymbolKind::Typedef, SymbolKind::Class);
}

bool compete(SymbolKind a, SymbolKind b) {
  const auto instantiable = [](SymbolKind kind) { return kind == SymbolKind::Module || kind == SymbolKind::Interface; };
  return a == b || (instantiable(a) && instantiable(b));
}

std::vector<vlog_semantic::workspace::Def> competing_units(const vlog_semantic::workspace::WorkspaceIndex& index,
                                                           std::string_view name, SymbolKind kind) {
  std::vector<vlog_semantic::workspace::Def> competing;
  for (const auto& def : index.units(name)) {
    if (compete(def.kind, kind)) competing.push_back(def);
  }
  return competing;
}

base::Result<void, Refusal> unit_is_unique(const Semantics& semantics,
                                           const vlog_semantic::workspace::WorkspaceIndex& index, SymbolId symbol,
                                           FileName file_name) {
  const auto unit = enclosing_unit(semantics, symbol);
  if (!unit) return {};
  const auto competing = competing_units(index, unit->first, unit->second);
  if (competing.size() < 2) return {};
  return base::fail(Refusal{.kind = Refusal::Kind::DeclaredTwice,
                            .subject = unit->first,
                            .files = scope::declaring_files(index, competing, file_name)});
}

std::string not_spelled(std::string_view name) {
  return fmt::format("tarvex cannot find where `{}` is spelled in its declaration, so it will not edit it.", name);
}

}  // namespace

std::string declared_twice(std::string_view name, const vlog_semantic::workspace::WorkspaceIndex& index,
                           vlog_semantic::workspace::Defs defs, FileName file_name) {
  return rename_words({.kind = Refusal::Kind::DeclaredTwice,
                       .subject = std::string(name),
                       .files = scope::declaring_files(index, defs, file_name)});
}

std::string from_base(std::string_view name, std::string_view base) {
  return fmt::format(
      "`{}` could only come from the base class `{}`, which tarvex does not resolve; renaming it would be a guess.",
      name, base);
}

base::Result<void> check_new_name(std::string_view name) {
  if (name.empty()) return base::fail(std::string("a new name cannot be empty."));
  if (vlog_parser::is_keyword(name)) return base::fail(fmt::format("`{}` is a Verilog keyword.", base::echoed(name)));
  const auto tokens = vlog_parser::tokenize(name);
  const bool one_identifier = tokens && tokens->size() == 2 &&
                              tokens->tokens[0].kind() == vlog_parser::TokenKind::Ident &&
                              tokens->text(tokens->tokens[0]) == name && !name.starts_with('`');
  if (!one_identifier) return base::fail(fmt::format("`{}` is not a valid Verilog identifier.", base::echoed(name)));
  return {};
}

std::optional<std::string> rename_name_at(const Semantics& semantics, std::uint32_t offset) {
  if (const auto* reference = semantics.reference_at(offset)) return std::string(reference->name);
  if (const auto symbol = semantics.symbol_at(offset)) return std::string(semantics.symbols[*symbol].name);
  return std::nullopt;
}

std::optional<std::pair<std::string, SymbolKind>> enclosing_unit(const Semantics& semantics, SymbolId symbol) {
  if (std::to_underlying(symbol) >= semantics.symbols.size()) return std::nullopt;
  const auto& declared = semantics.symbols[symbol];
  if (declared.scope == vlog_semantic::RootScope) return std::pair(std::string(declared.name), declared.kind);
  vlog_semantic::ScopeId scope = declared.scope;
  // Bounded by the number of scopes, so that a model with a cycle cannot hold us.
  for (std::size_t steps = 0; steps <= semantics.scopes.size(); ++steps) {
    if (std::to_underlying(scope) >= semantics.scopes.size()) return std::nullopt;
    const auto& current = semantics.scopes[scope];
    if (!current.parent) return std::nullopt;
    if (*current.parent == vlog_semantic::RootScope) {
      if (!current.owner || std::to_underlying(*current.owner) >= semantics.symbols.size()) return std::nullopt;
      const auto& owner = semantics.symbols[*current.owner];
      if (owner.scope != vlog_semantic::RootScope || !is_unit_kind(owner.kind)) return std::nullopt;
      return std::pair(std::string(owner.name), owner.kind);
    }
    scope = *current.parent;
  }
  return std::nullopt;
}

base::Result<void> renameable_here(const Semantics& semantics, const vlog_semantic::workspace::WorkspaceIndex& index,
                                   SymbolId symbol, FileName file_name) {
  if (std::to_underlying(symbol) >= semantics.symbols.size()) {
    return base::fail(rename_words({.kind = Refusal::Kind::NoSymbol}));
  }
  const auto& declared = semantics.symbols[symbol];
  if (declared.name_range.empty()) return base::fail(not_spelled(declared.name));
  return in_rename_words(unit_is_unique(semantics, index, symbol, file_name));
}

base::Result<void> name_is_free(scope::Scope& scope, const Target& target, std::string_view new_name) {
  const scope::Analysis* found = scope.analysis(target.file);
  if (!found || std::to_underlying(target.symbol) >= found->semantics.symbols.size()) return {};
  const auto& declared = found->semantics.symbols[target.symbol];
  if (declared.scope != vlog_semantic::RootScope || !is_unit_kind(declared.kind)) return {};
  const auto taken = competing_units(scope.index(), new_name, declared.kind);
  if (taken.empty()) return {};
  constexpr std::size_t Named = 10;
  return base::fail(fmt::format(
      "`{}` is already declared in {}, and renaming `{}` to it would leave two design units of that name; the "
      "rename was abandoned.",
      base::echoed(new_name), base::join_first(scope.declaring_files(taken), Named, ", ", " and "), declared.name));
}

}  // namespace vlog_refactor::rename

namespace vlog_refactor::scope {

using rename::Target;
using vlog_semantic::ResolutionKind;
using vlog_semantic::SymbolId;

base::Result<Target, Refusal> Scope::declaration(std::size_t file, SymbolId symbol, vlog_parser::TextRange at) {
  const Analysis* found = analysis(file);
  if (!found) return base::fail(Refusal::said("the declaring file could not be analyzed."));
  const Semantics& semantics = found->semantics;
  if (std::to_underlying(symbol) >= semantics.symbols.size())
    return base::fail(Refusal{.kind = Refusal::Kind::NoSymbol});
  const auto& declared = semantics.symbols[symbol];
  if (declared.name_range.empty()) return base::fail(Refusal::said(rename::not_spelled(declared.name)));
  TRY(rename::unit_is_unique(semantics, *index_, symbol, [this](const base::Path& path) { return name(path); }));
  return Target{.name = std::string(declared.name), .file = file, .at = at, .symbol = symbol};
}

base::Result<Target, Refusal> Scope::locate(const base::Path& path, std::uint32_t offset) {
  const auto file = index_of(path);
  if (!file) return base::fail(Refusal{.kind = Refusal::Kind::NotIndexed, .subject = display(path)});
  const Analysis* found = analysis(*file);
  if (!found) return base::fail(Refusal::said("the file could not be analyzed."));
  const Semantics& semantics = found->semantics;
  if (const auto id = semantics.reference_id_at(offset)) {
    const auto& reference = semantics.references[*id];
    const std::string_view name = reference.name;
    switch (reference.resolution.kind) {
      case ResolutionKind::Local:
        return declaration(*file, reference.resolution.symbol, reference.range);
      case ResolutionKind::Inherited: {
        const auto* target = found->external.get(*id);
        if (!target || target->is_unresolved()) {
          return base::fail(Refusal::said(rename::from_base(name, reference.resolution.base())));
        }
        [[fallthrough]];
      }
      case ResolutionKind::External: {
        const auto* const target = found->external.get(*id);
        if (target && target->one()) {
          const auto& def = *target->one();
          const auto declaring = position_of(def.file);
          if (!declaring) return base::fail(Refusal::said(fmt::format("`{}`'s declaring file is not in scope.", name)));
          const Analysis* there = analysis(*declaring);
          if (!there) return base::fail(Refusal::said("the declaring file could not be analyzed."));
          const auto symbol = there->semantics.symbol_at(def.name_range.start);
          if (!symbol) {
            return base::fail(Refusal::said(fmt::format("tarvex cannot locate the declaration of `{}`.", name)));
          }
          return declaration(*declaring, *symbol, reference.range);
        }
        if (target && target->is_several()) {
          return base::fail(Refusal{.kind = Refusal::Kind::DeclaredTwice,
                                    .subject = std::string(name),
                                    .files = declaring_files(target->defs)});
        }
        if (reference.hierarchical || reference.resolution.hierarchical) {
          return base::fail(Refusal::said(fmt::format(
              "`{}` is a segment of a hierarchical path tarvex could not resolve to one declaration (a unit the path "
              "passes through is not among the files tarvex indexes, or is declared more than once); rename the "
              "declaration itself.",
              name)));
        }
        return base::fail(Refusal{.kind = Refusal::Kind::DeclaredOutside, .subject = std::string(name)});
      }
      case ResolutionKind::Unresolved:
        return base::fail(Refusal::said(fmt::format(
            "`{}` is not resolved to any declaration, so tarvex cannot tell what renaming it would mean.", name)));
    }
  }
  if (const auto symbol = semantics.symbol_at(offset)) {
    return declaration(*file, *symbol, semantics.symbols[*symbol].name_range);
  }
  return base::fail(Refusal{.kind = Refusal::Kind::NoSymbol});
}

}  // namespace vlog_refactor::scope
