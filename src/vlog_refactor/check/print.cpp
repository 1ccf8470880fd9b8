#include "vlog_refactor/check/print.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/function_ref.hpp"
#include "vlog_refactor/check/overlaps.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::check {

using vlog_semantic::SymbolKind;

bool operator==(const Anchor& a, const Anchor& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* local = std::get_if<Anchor::Local>(&a.value)) return *local == std::get<Anchor::Local>(b.value);
  if (const auto* targets = std::get_if<Anchor::Targets>(&a.value)) {
    const auto& other = std::get<Anchor::Targets>(b.value).targets;
    if (targets->targets.size() != other.size()) return false;
    for (std::size_t i = 0; i < other.size(); ++i) {
      const Location &x = targets->targets[i], &y = other[i];
      if (x.start != y.start || x.end != y.end) return false;
      if (x.path != y.path && !(base::Path(x.path) == base::Path(y.path))) return false;
    }
  }
  return true;
}

std::string_view indexed_path(const vlog_semantic::workspace::WorkspaceIndex& index,
                              vlog_semantic::workspace::FileId file) {
  const auto* facts = index.facts_of(file);
  return facts ? std::string_view(facts->path.bytes()) : std::string_view("?");
}

namespace {

std::vector<std::size_t> watched_where(std::span<const scope::File> files, std::span<const PositionEdits> edits,
                                       std::span<const std::string_view> names,
                                       base::FunctionRef<bool(std::size_t)> may_spell) {
  std::vector<std::size_t> watched;
  std::vector<bool> taken(files.size());
  for (const PositionEdits& entry : edits) {
    watched.push_back(entry.file);
    if (entry.file < files.size()) taken[entry.file] = true;
  }
  for (std::size_t position = 0; position < files.size(); ++position) {
    if (taken[position] || !may_spell(position)) continue;
    const bool spells = std::ranges::any_of(
        names, [&](std::string_view name) { return rename::contains_word(files[position].text, name); });
    if (spells) watched.push_back(position);
  }
  std::ranges::sort(watched);
  return watched;
}

}  // namespace

std::vector<std::size_t> watched_files(std::span<const scope::File> files, std::span<const PositionEdits> edits,
                                       std::span<const std::string_view> names) {
  return watched_where(files, edits, names, [](std::size_t) { return true; });
}

std::vector<std::size_t> watched_files(const scope::Scope& scope, std::span<const PositionEdits> edits,
                                       std::span<const std::string_view> names) {
  return watched_where(scope.files(), edits, names,
                       [&](std::size_t position) { return scope.may_spell(position, names); });
}

namespace {

// A second declaration of a unit's name at file level has a symbol of its own; it is left out unless exactly one of
// the two is a package, so that a collision changes the set of declarations.
std::vector<bool> repeated_units(const vlog_semantic::Semantics& semantics) {
  std::vector<bool> left_out(semantics.symbols.size());
  for (const auto& duplicate : semantics.duplicates) {
    if (duplicate.scope != vlog_semantic::RootScope) continue;
    const auto& first = semantics.symbols[duplicate.first];
    if ((first.kind == SymbolKind::Package) != (duplicate.kind == SymbolKind::Package)) continue;
    for (const auto id : semantics.symbols_named(duplicate.name)) {
      const auto& symbol = semantics.symbols[id];
      if (id != duplicate.first && symbol.scope == vlog_semantic::RootScope &&
          symbol.name_range.start == duplicate.name_range.start && symbol.name_range.end == duplicate.name_range.end) {
        left_out[std::to_underlying(id)] = true;
      }
    }
  }
  return left_out;
}

}  // namespace

namespace {

// The paths and shifts of the files that definitions lie in, found once per file rather than once per reference.
class Anchoring {
 public:
  Anchoring(const vlog_semantic::Semantics& semantics, const vlog_semantic::workspace::ExternalResolutions& external,
            const vlog_semantic::workspace::WorkspaceIndex& index, const base::Path& path, const Shifts& shifts)
      : semantics_(semantics), external_(external), index_(index), shifts_(shifts), own_(shifts.view(path)) {}

  Anchor of(vlog_semantic::ReferenceId reference) {
    const auto& resolution = semantics_.references[reference].resolution;
    if (resolution.is_local() && std::to_underlying(resolution.symbol) < semantics_.symbols.size()) {
      const TextRange moved = own_.map(semantics_.symbols[resolution.symbol].name_range);
      return {Anchor::Local{moved.start, moved.end}};
    }
    const auto* target = external_.get(reference);
    if (!target || target->is_unresolved()) return {Anchor::Unresolved{}};
    Anchor::Targets targets;
    for (const auto& def : target->defs) {
      const auto& [where, view] = file_of(def.file);
      const TextRange moved = view ? view->map(def.name_range) : def.name_range;
      targets.targets.push_back({where, moved.start, moved.end});
    }
    return {std::move(targets)};
  }

  const Shifts::View& own() const { return own_; }

 private:
  const std::pair<std::string_view, std::optional<Shifts::View>>& file_of(vlog_semantic::workspace::FileId file) {
    auto found = files_.find(file);
    if (found == files_.end()) {
      const std::string_view where = indexed_path(index_, file);
      std::optional<Shifts::View> view;
      if (where != "?") view = shifts_.view(base::Path(where));
      found = files_.emplace(file, std::pair(where, view)).first;
    }
    return found->second;
  }

  const vlog_semantic::Semantics& semantics_;
  const vlog_semantic::workspace::ExternalResolutions& external_;
  const vlog_semantic::workspace::WorkspaceIndex& index_;
  const Shifts& shifts_;
  Shifts::View own_;
  std::map<vlog_semantic::workspace::FileId, std::pair<std::string_view, std::optional<Shifts::View>>> files_;
};

// Stable by (start, end). The model lists its entries nearly in that order already; when they are not, each entry is
// moved once, where a sort in place would move its strings and anchors at every step.
template <typename Entry>
void sort_by_place(std::vector<Entry>& entries) {
  const auto by_place = [](const Entry& a, const Entry& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  };
  if (std::ranges::is_sorted(entries, by_place)) return;
  std::vector<std::uint32_t> order(entries.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) { return by_place(entries[a], entries[b]); });
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

}  // namespace

Anchor anchor_of(const vlog_semantic::Semantics& semantics,
                 const vlog_semantic::workspace::ExternalResolutions& external,
                 const vlog_semantic::workspace::WorkspaceIndex& index, const base::Path& path, const Shifts& shifts,
                 vlog_semantic::ReferenceId reference) {
  return Anchoring(semantics, external, index, path, shifts).of(reference);
}

Print print(const vlog_semantic::Semantics& semantics, const vlog_semantic::workspace::ExternalResolutions& external,
            const vlog_semantic::workspace::WorkspaceIndex& index, const base::Path& path, const Shifts& shifts,
            std::span<const TextRange> excluded) {
  const RangeOverlaps skip({excluded.begin(), excluded.end()});
  const std::vector<bool> left_out = repeated_units(semantics);
  Anchoring anchoring(semantics, external, index, path, shifts);
  const Shifts::View& own = anchoring.own();
  Print result;
  result.declarations.reserve(semantics.symbols.size());
  for (std::uint32_t id = 0; id < semantics.symbols.size(); ++id) {
    const auto& symbol = semantics.symbols[vlog_semantic::SymbolId{id}];
    if (left_out[id] || skip.any(symbol.name_range)) continue;
    const TextRange moved = own.map(symbol.name_range);
    result.declarations.push_back({moved.start, moved.end, own.name(symbol.name_range, symbol.name), symbol.kind});
  }
  result.names.reserve(semantics.references.size());
  for (std::uint32_t id = 0; id < semantics.references.size(); ++id) {
    const auto reference_id = vlog_semantic::ReferenceId{id};
    const auto& reference = semantics.references[reference_id];
    if (skip.any(reference.range)) continue;
    const TextRange moved = own.map(reference.range);
    result.names.push_back(
        {moved.start, moved.end, own.name(reference.range, reference.name), anchoring.of(reference_id)});
  }
  sort_by_place(result.declarations);
  sort_by_place(result.names);
  return result;
}

std::optional<std::string> Print::first_difference(const Print& before, const Print& after) {
  if (before.declarations.size() != after.declarations.size()) return "the set of declarations";
  for (std::size_t i = 0; i < after.declarations.size(); ++i) {
    const auto &a = before.declarations[i], &b = after.declarations[i];
    if (a.start != b.start || a.end != b.end || a.name != b.name || a.kind != b.kind) {
      return fmt::format("the declaration of `{}`", b.name);
    }
  }
  if (before.names.size() != after.names.size()) return "the set of names";
  for (std::size_t i = 0; i < after.names.size(); ++i) {
    const auto &a = before.names[i], &b = after.names[i];
    if (a.start != b.start || a.end != b.end || a.name != b.name || !(a.anchor == b.anchor)) {
      return fmt::format("`{}`", b.name);
    }
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::check
