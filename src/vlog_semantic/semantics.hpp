// The semantic model of one file: what it declares, and what each of its names means.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.hpp"
#include "vlog_semantic/model.hpp"

namespace vlog_parser::ast {
struct SourceFile;
}

namespace vlog_semantic {

struct Storage;

// Never changed once built. It points into neither text nor tree, and its views stay valid when it is moved.
// A query answers an id that is not of this model with nothing.
struct Semantics {
  base::Table<ScopeId, Scope> scopes;              // in the order they were opened; the first is the root
  base::Table<SymbolId, Symbol> symbols;           // in the order they were declared
  base::Table<ReferenceId, Reference> references;  // ascending by start
  std::vector<Duplicate> duplicates;               // in source order
  std::shared_ptr<const Storage> storage;          // the texts and lookup tables, private to this library

  std::optional<ReferenceId> reference_id_at(std::uint32_t offset) const;
  const Reference* reference_at(std::uint32_t offset) const;
  // The symbol whose declared name holds the offset.
  std::optional<SymbolId> symbol_at(std::uint32_t offset) const;
  // The narrowest scope that holds the offset, the later one of two equally wide.
  std::optional<ScopeId> scope_at(std::uint32_t offset) const;

  // Ascending; further declarations and end labels are among them.
  std::span<const ReferenceId> references_of(SymbolId symbol) const;
  // Of any scope, ascending.
  std::span<const SymbolId> symbols_named(std::string_view name) const;
  // The first declaration of the name in that very scope.
  std::optional<SymbolId> declared_in(ScopeId scope, std::string_view name) const;
  // The body of the file's first module or interface of that name.
  std::optional<ScopeId> instantiable_scope(std::string_view name) const;

  // The owner key under which the workspace index files the scope's members: `m`, `m.g.inner`, `t.hdr`, `m.f().b`.
  std::optional<std::string> member_key(ScopeId scope) const;
  // The scope's symbols with what each holds, in source order. Nameless scopes are looked through.
  std::vector<DocumentSymbol> outline_of(ScopeId scope) const;
};

// Takes any tree and never fails.
Semantics analyze(const vlog_parser::ast::SourceFile& file);

}  // namespace vlog_semantic
