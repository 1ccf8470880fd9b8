// The names that the tree keeps joined, data types, and the sites that follow from them.
#pragma once

#include <cstdint>

#include "base/function_ref.hpp"
#include "vlog_semantic/bind/bind.hpp"
#include "vlog_semantic/resolve/paths.hpp"

namespace vlog_semantic::resolve {

// Is told what each segment of a name means.
using OnSegment = base::FunctionRef<void(TextRange, const Meaning&)>;

class Types final : public Sites {
 public:
  Types(const Semantics& model, Storage& storage, const bind::Bindings& bindings);

  Paths& paths() { return paths_; }

  // `want` is for the name as a whole.
  Meaning joined_name(const Viewpoint& from, const ast::JoinedName& name, Want want, OnSegment on_segment);
  Meaning class_path(ScopeId scope, ast::List<ast::ScopeSeg> path, Want want, OnSegment on_segment);
  Meaning extends_name(ScopeId class_scope, const ast::JoinedName& name, OnSegment on_segment);
  // Of the type's name without its modport; the site is that of the whole type.
  Meaning data_type(const Viewpoint& from, const ast::DataType& type, bool is_virtual, OnSegment on_segment);

  Site of(SymbolId symbol) override;
  Site base_of(ScopeId scope) override;
  // For the iterator of a `with` clause, which is declared without a type.
  void set_site(SymbolId symbol, const Site& site);

 private:
  enum class Progress : std::uint8_t { Unasked, Asked };

  template <class Compute>
  Site on_demand(Site& site, Progress& progress, Compute compute);
  Site compute_site(SymbolId id);
  Site declared_site(SymbolId id);
  Site compute_base(ScopeId id);
  Name intern(const ast::Name& name) { return storage_.names.intern(name.text); }

  const Semantics& model_;
  Storage& storage_;
  const bind::Bindings& bindings_;
  Paths paths_;
  base::Table<SymbolId, Progress> symbol_progress_;
  base::Table<ScopeId, Progress> base_progress_;
  int depth_ = 0;
};

}  // namespace vlog_semantic::resolve
