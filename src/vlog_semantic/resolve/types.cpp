#include "vlog_semantic/resolve/types.hpp"

#include <algorithm>

#include "base/scoped_value.hpp"

namespace vlog_semantic::resolve {
namespace {

constexpr int MaxDemandDepth = 64;

constexpr auto Quietly = [](TextRange, const Meaning&) {};

}  // namespace

Types::Types(const Semantics& model, Storage& storage, const bind::Bindings& bindings)
    : model_(model),
      storage_(storage),
      bindings_(bindings),
      paths_(model, *this, storage.spellings),
      symbol_progress_(model.symbols.size()),
      base_progress_(model.scopes.size()) {
  storage.sites = base::Table<SymbolId, Site>(model.symbols.size());
  storage.base_sites = base::Table<ScopeId, Site>(model.scopes.size());
}

Meaning Types::joined_name(const Viewpoint& from, const ast::JoinedName& name, Want want, OnSegment on_segment) {
  if (name.segments.size() > MaxSegments + 1) {
    return joined_name(from, {.text = name.text, .segments = name.segments.first(MaxSegments + 1)}, want, on_segment);
  }
  Meaning meaning;
  for (std::size_t index = 0; index < name.segments.size(); ++index) {
    Want own_want = want;
    if (index + 1 < name.segments.size()) {
      own_want = !follows_dot(name, index + 1) ? Want::Prefix : want == Want::Design ? want : Want::Head;
    }
    const ast::Name& segment = name.segments[index];
    meaning = index == 0 ? paths_.first(from, intern(segment), own_want)
                         : paths_.step(meaning, intern(segment),
                                       follows_dot(name, index) ? Access::Dot : scoped_access(own_want));
    on_segment(segment.range, meaning);
  }
  return meaning;
}

Meaning Types::class_path(ScopeId scope, ast::List<ast::ScopeSeg> path, Want want, OnSegment on_segment) {
  Meaning meaning;
  for (const ast::ScopeSeg& segment : path) {
    meaning = &segment == path.data()
                  ? paths_.first({.scope = scope}, intern(segment.name), path.size() == 1 ? want : Want::Prefix)
                  : paths_.step(meaning, intern(segment.name), Access::ScopedType);
    on_segment(segment.name.range, meaning);
  }
  return meaning;
}

Meaning Types::extends_name(ScopeId class_scope, const ast::JoinedName& name, OnSegment on_segment) {
  const Viewpoint from{
      .scope = class_scope, .without_base_of = class_scope, .without_symbol = model_.scopes[class_scope].owner};
  return joined_name(from, name, Want::Type, on_segment);
}

Meaning Types::data_type(const Viewpoint& from, const ast::DataType& type, bool is_virtual, OnSegment on_segment) {
  Meaning meaning;
  if (type.struct_type()) {
    meaning.site = Site::inside(bindings_.scope_of(type.struct_type()));
  } else if (type.name.segments.size() == 2 && follows_dot(type.name, 1)) {
    // The modport does not narrow the site.
    joined_name(from, type.name, Want::Design, [&](TextRange range, const Meaning& segment) {
      if (range == type.name.segments[0].range) meaning = segment;
      on_segment(range, segment);
    });
  } else if (is_virtual || type.virtual_interface != ast::VirtualInterface::No) {
    meaning = joined_name(from, type.name, Want::Design, on_segment);
    meaning.site.hierarchical = true;
  } else {
    meaning = joined_name(from, type.name, Want::Type, on_segment);
  }
  meaning.site = meaning.site.array_of(type.packed_dims.size());
  return meaning;
}

// A demand that meets itself, as in `typedef t t;`, finds the site still at Nothing.
template <class Compute>
Site Types::on_demand(Site& site, Progress& progress, Compute compute) {
  if (progress == Progress::Unasked && depth_ < MaxDemandDepth) {
    progress = Progress::Asked;
    const base::ScopedValue deeper(depth_, depth_ + 1);
    site = compute();
  }
  return site;
}

Site Types::of(SymbolId symbol) {
  return on_demand(storage_.sites[symbol], symbol_progress_[symbol], [&] { return compute_site(symbol); });
}

Site Types::base_of(ScopeId scope) {
  return on_demand(storage_.base_sites[scope], base_progress_[scope], [&] { return compute_base(scope); });
}

void Types::set_site(SymbolId symbol, const Site& site) {
  storage_.sites[symbol] = site;
  symbol_progress_[symbol] = Progress::Asked;
}

Site Types::compute_site(SymbolId id) {
  using enum SymbolKind;
  const Symbol& symbol = model_.symbols[id];
  const bind::TypeSource& source = bindings_.types[id];
  switch (symbol.kind) {
    case Port:
    case Net:
    case Var:
    case Param:
    case Localparam:
    case TfArg:
    case StructMember:
    case Typedef:
      return declared_site(id);
    case Function:
      return has_members(source.type) ? declared_site(id) : Site::inside(symbol.body_scope);
    case Instance:
      if (!source.module) return {};
      return joined_name({.scope = source.scope}, *source.module, Want::Design, Quietly).site.array_of(0).marked();
    case Module:
    case Interface:
      return Site::inside(symbol.body_scope).marked();
    case Package:
    case Class:
    case Covergroup:
    case Task:
    case Block:
    case Clocking:
    case Property:
    case Sequence:
      return Site::inside(symbol.body_scope);
    case Modport:
      return Site::inside(symbol.scope);
    case Genvar:
    case EnumVariant:
    case Constraint:
    case Coverpoint:
    case Cross:
      break;
  }
  return {};
}

Site Types::declared_site(SymbolId id) {
  const bind::TypeSource& source = bindings_.types[id];
  const Site type =
      source.type ? data_type({.scope = source.scope}, *source.type, source.is_virtual, Quietly).site : Site();
  return type.array_of(source.unpacked_dims);
}

Site Types::compute_base(ScopeId id) {
  const bind::BaseSource* source = bindings_.bases.find(id);
  if (!source) return {};
  const Meaning base = source->extends ? extends_name(id, *source->extends, Quietly)
                                       : class_path(*model_.scopes[id].parent, source->class_path, Want::Type, Quietly);
  return base.site.array_of(0);
}

}  // namespace vlog_semantic::resolve
