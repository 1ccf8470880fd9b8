#include "vlog_semantic/workspace/external.hpp"

#include <algorithm>
#include <utility>

#include "vlog_semantic/workspace/members.hpp"

namespace vlog_semantic::workspace {
namespace {

// A spelling is the name itself, which is then a unit; or a unit that has it as a member; or a path to such a unit
// and one more segment, which is not read: `p::*`, `top::u::sig`.
Defs follow_spelling(const WorkspaceIndex& index, std::string_view name, std::string_view spelling, Reach reach) {
  const std::size_t last_separator = spelling.rfind("::");
  if (last_separator != std::string_view::npos) {
    const std::optional<std::string> unit = fold_path(index, spelling.substr(0, last_separator), reach);
    return unit ? visible_member(index, *unit, name, reach) : Defs();
  }
  if (spelling != name) return visible_member(index, spelling, name, reach);
  const Defs units = index.units(name);
  return reach == Reach::Ordinary || std::ranges::all_of(units, &Def::is_instantiable) ? units : Defs();
}

Defs follow_paths(const WorkspaceIndex& index, const Lookup& lookup) {
  for (const std::string& spelling : lookup.candidates) {
    // `a.b` under `import p::*` may be a member of p's object `a`, or a path from the module `a`. The model lists the
    // second reading last, and only that one is hierarchical.
    const bool is_path = lookup.hierarchical && &spelling == &lookup.candidates.back();
    const Defs defs = follow_spelling(index, lookup.name, spelling, is_path ? Reach::Hierarchical : Reach::Ordinary);
    if (!defs.empty()) return defs;
  }
  return {};
}

}  // namespace

Defs resolve_fact(const WorkspaceIndex& index, const Lookup& lookup) {
  const Defs defs = follow_paths(index, lookup);
  if (!defs.empty() || lookup.qualifier.empty()) return defs;
  return visible_member(index, last_segment(lookup.qualifier), lookup.name);
}

namespace {

bool leaves_file(const Reference& reference) {
  return is_any_of(reference.resolution.kind, ResolutionKind::External, ResolutionKind::Inherited);
}

}  // namespace

void ExternalResolutions::answer(const WorkspaceIndex& index, std::span<const Lookup> lookups) {
  for (const Lookup& lookup : lookups) {
    const Defs defs = resolve_fact(index, lookup);
    targets_.add({.defs = {defs.begin(), defs.end()}});
  }
}

// An inherited name that the base class does not declare stays the file's to report.
void ExternalResolutions::drop_unanswered_inherited(const Semantics& model) {
  for (const ReferenceId id : model.references.ids()) {
    std::optional<LookupId>& lookup = lookups_[id];
    const bool inherited = model.references[id].resolution.kind == ResolutionKind::Inherited;
    if (inherited && targets_[*lookup].is_unresolved()) lookup.reset();
  }
}

ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index) {
  ExternalResolutions resolutions;
  LookupSet lookups;
  for (const Reference& reference : model.references) {
    resolutions.lookups_.add(leaves_file(reference) ? std::optional(lookups.add(reference)) : std::nullopt);
  }
  const auto asked = std::move(lookups).finish();
  resolutions.answer(index, {asked.begin(), asked.end()});
  resolutions.drop_unanswered_inherited(model);
  return resolutions;
}

// The digest lists, in the model's order, each reference that leaves the file and has somewhere to look, with its
// lookup; an open one (nowhere to look) is gathered here, after the digest's.
ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index, const FileFacts& digest) {
  ExternalResolutions resolutions;
  LookupSet open;
  const auto asked = static_cast<std::uint32_t>(digest.lookups.size());
  auto listed = digest.references.begin();
  for (const Reference& reference : model.references) {
    if (!leaves_file(reference)) {
      resolutions.lookups_.add(std::nullopt);
      continue;
    }
    if (reference.resolution.is_open()) {
      resolutions.lookups_.add(LookupId{asked + std::to_underlying(open.add(reference))});
      continue;
    }
    while (listed != digest.references.end() && std::holds_alternative<LocalReference>(*listed)) ++listed;
    const auto* fact = listed != digest.references.end() ? std::get_if<ExternalReference>(&*listed) : nullptr;
    if (!fact || fact->range != reference.range || !digest.lookups.contains(fact->lookup) ||
        !asks(digest.lookups[fact->lookup], reference)) {
      return resolve_external(model, index);
    }
    resolutions.lookups_.add(fact->lookup);
    ++listed;
  }
  if (std::any_of(listed, digest.references.end(),
                  [](const ReferenceFact& fact) { return std::holds_alternative<ExternalReference>(fact); })) {
    return resolve_external(model, index);
  }
  resolutions.answer(index, {digest.lookups.begin(), digest.lookups.end()});
  const auto extra = std::move(open).finish();
  resolutions.answer(index, {extra.begin(), extra.end()});
  resolutions.drop_unanswered_inherited(model);
  return resolutions;
}

const ExternalTarget* ExternalResolutions::get(ReferenceId reference) const {
  return lookups_.contains(reference) && lookups_[reference] ? &targets_[*lookups_[reference]] : nullptr;
}

std::vector<ExternalResolutions::Entry> ExternalResolutions::iter() const {
  std::vector<Entry> entries;
  for (const ReferenceId reference : lookups_.ids()) {
    if (const ExternalTarget* target = get(reference)) entries.push_back({reference, target});
  }
  return entries;
}

std::optional<Definition> ExternalResolutions::definition_of(const Semantics& model, std::uint32_t offset) const {
  if (const std::optional<ReferenceId> reference = model.reference_id_at(offset)) {
    const Resolution& resolution = model.references[*reference].resolution;
    if (resolution.is_local()) return &model.symbols[resolution.symbol];
    if (const ExternalTarget* target = get(*reference); target && !target->is_unresolved()) return Defs(target->defs);
  }
  if (const std::optional<SymbolId> symbol = model.symbol_at(offset)) return &model.symbols[*symbol];
  return std::nullopt;
}

}  // namespace vlog_semantic::workspace
