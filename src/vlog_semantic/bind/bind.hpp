// The first walk of the tree: it opens every scope and declares every symbol, and looks nothing up.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/storage.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_semantic::bind {

// What a symbol was declared with, for working out its site once all names are known.
struct TypeSource {
  const ast::DataType* type = nullptr;      // optional; of a function, what it returns
  const ast::JoinedName* module = nullptr;  // optional: of an instance
  // One for every symbol: the two small fields share a word, which keeps the record at three. A dimension takes at
  // least two bytes of text, so a declarator never has 2^31 of them.
  std::uint32_t unpacked_dims : 31 = 0;
  std::uint32_t is_virtual : 1 = false;  // `virtual` stands among the qualifiers before the type
  ScopeId scope{};                       // in which these are read
};
static_assert(sizeof(TypeSource) == 24);

// Where the `base` of a scope is written: one of the two.
struct BaseSource {
  const ast::JoinedName* extends = nullptr;
  ast::List<ast::ScopeSeg> class_path;
};

// What the second walk needs of the first, beyond the model. It points into the tree.
struct Bindings {
  base::FlatMap<const void*, ScopeId> scopes;  // by the node that opens each
  base::Table<SymbolId, TypeSource> types;
  base::FlatMap<ScopeId, BaseSource> bases;
  std::vector<Reference> references;  // the further declarations and end labels, which need no lookup

  // Names that the file may declare although it has no symbol for them.
  base::FlatSet<std::string_view> unparsed_words;
  base::FlatSet<std::string_view> enumerator_stems;  // `R` of `R[4]`

  std::optional<ScopeId> scope_of(const void* node) const { return scopes.get(node); }
};

// Fills the model's scopes, symbols and duplicates, and the tables that lookups read.
Bindings bind(const ast::SourceFile& file, Semantics& model, Storage& storage);

// The last step of `bind`, when all packages are known.
void index_package_paths(const Semantics& model, Storage& storage);

}  // namespace vlog_semantic::bind
