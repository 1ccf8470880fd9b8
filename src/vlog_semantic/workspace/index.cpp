// The queries of the index.
#include "vlog_semantic/workspace/index.hpp"

#include <stdexcept>
#include <tuple>

#include "base/ascii.hpp"
#include "base/pool_sort.hpp"
#include "vlog_semantic/workspace/members.hpp"

namespace vlog_semantic::workspace {
namespace {

const NameTable<Def> NoMembers;

void add_hits(std::vector<WorkspaceSymbol>& hits, std::string_view name, Defs defs,
              std::optional<std::string_view> container = std::nullopt) {
  for (const Def& def : defs) hits.push_back({name, &def, container});
}

void sort_hits(std::vector<WorkspaceSymbol>& hits, base::Pool* pool = nullptr) {
  const auto key = [](const WorkspaceSymbol& hit) {
    return std::tie(hit.name, hit.container, hit.def->file, hit.def->name_range.start);
  };
  base::stable_sort(pool, hits, [&](const WorkspaceSymbol& a, const WorkspaceSymbol& b) { return key(a) < key(b); });
}

bool contains_ignore_ascii_case(std::string_view text, std::string_view needle) {
  return needle.empty() || !std::ranges::search(text, needle, {}, base::to_lower, base::to_lower).empty();
}

}  // namespace

NameTable<Def> WorkspaceIndex::settle(const NameTable<Def>* under, const NameTable<Def>* fresh) const {
  NameTable<Def> table;
  if (under) {
    for (const auto& [name, defs] : *under) {
      const auto mine = fresh ? fresh->find(name) : NameTable<Def>::const_iterator();
      std::vector<Def> list = settle(&defs, fresh && mine != fresh->end() ? &mine->second : nullptr);
      if (!list.empty()) table.emplace(name, std::move(list));
    }
  }
  if (fresh) {
    for (const auto& [name, defs] : *fresh) table.try_emplace(name, defs);
  }
  return table;
}

template <class Value, class Visit>
void WorkspaceIndex::for_each_key(NameMap<Value> NameTables::* table, const Visit& visit) const {
  const auto visit_key = [&](std::string_view key) {
    if (const auto* found = entry(table, key)) visit(found->first, found->second);
  };
  if (!base_) {
    for (const auto& [key, value] : tables_.*table) visit(key, value);
    return;
  }
  // The new digests may add keys that the index under the layer lacks.
  const NameMap<Value>& fresh = tables_.*table;
  auto mine = fresh.begin();
  for (const auto& [key, value] : base_->tables_.*table) {
    for (; mine != fresh.end() && mine->first < key; ++mine) visit_key(mine->first);
    if (mine != fresh.end() && mine->first == key) ++mine;
    visit_key(key);
  }
  for (; mine != fresh.end(); ++mine) visit_key(mine->first);
}

std::optional<FileId> WorkspaceIndex::position_of(const base::Path& path) const {
  const auto at = std::ranges::partition_point(records_, [&](const Record& held) { return held.path() < path; });
  if (at == records_.end() || at->path() != path) return std::nullopt;
  return static_cast<FileId>(at - records_.begin());
}

std::optional<FileId> WorkspaceIndex::file_id(const base::Path& path) const {
  const std::optional<FileId> file = position_of(path);
  return file && !record(*file).dead ? file : std::nullopt;
}

const FileFacts* WorkspaceIndex::facts_for(const base::Path& path) const {
  const std::optional<FileId> file = position_of(path);
  return file ? facts_of(*file) : nullptr;
}

const FileFacts* WorkspaceIndex::facts_of(FileId file) const {
  return std::to_underlying(file) < records_.size() && !record(file).dead ? &record(file).facts() : nullptr;
}

bool WorkspaceIndex::holds_word(const base::Path& path, std::string_view word) const {
  const std::optional<FileId> file = position_of(path);
  return file && holds_word(*file, word);
}

bool WorkspaceIndex::holds_word(FileId file, std::string_view word) const {
  return std::to_underlying(file) < records_.size() && !record(file).dead && record(file).held->holds_word(word);
}

std::vector<FileId> WorkspaceIndex::live_files() const {
  std::vector<FileId> files;
  for (std::uint32_t position = 0; position < records_.size(); ++position) {
    if (!records_[position].dead) files.push_back(FileId{position});
  }
  return files;
}

std::size_t WorkspaceIndex::live_count() const {
  return static_cast<std::size_t>(std::ranges::count(records_, false, &Record::dead));
}

const base::Path* WorkspaceIndex::path_of(FileId file) const {
  // A held record knows its path before it is decoded.
  return std::to_underlying(file) < records_.size() && !record(file).dead ? &record(file).path() : nullptr;
}

std::vector<base::Path> WorkspaceIndex::paths() const {
  std::vector<base::Path> paths;
  paths.reserve(records_.size());
  for (const Record& held : records_) paths.push_back(held.path());
  return paths;
}

std::vector<const FileFacts*> WorkspaceIndex::live_records() const {
  std::vector<const FileFacts*> records;
  for (const Record& held : records_) {
    if (!held.dead) records.push_back(&held.facts());
  }
  return records;
}

TableSizes WorkspaceIndex::table_sizes() const {
  const WorkspaceIndex& tables = whole();
  TableSizes sizes{.units = tables.tables_.units.size(), .instantiations = tables.tables_.instantiations.size()};
  for (const auto& [owner, members] : tables.tables_.members) sizes.members += members.size();
  for (const auto& [owner, members] : tables.tables_.hier_members) sizes.hier_members += members.size();
  sizes.references = postings_.sites().size();
  return sizes;
}

const WorkspaceIndex& WorkspaceIndex::whole() const {
  if (base_) throw std::logic_error("a layered index is read through its queries");
  return *this;
}

void WorkspaceIndex::check_changeable() const {
  if (base_) throw std::logic_error("a layered index never changes");
}

std::vector<FileId> WorkspaceIndex::files_naming_in_macros(std::string_view name) const {
  std::vector<FileId> files = live_files();
  std::erase_if(files,
                [&](FileId file) { return !std::ranges::binary_search(record(file).facts().macro_words, name); });
  return files;
}

Defs WorkspaceIndex::units(std::string_view name) const {
  dependents::note(DependencyKind::Unit, name);
  return list_of(&NameTables::units, name);
}

std::vector<NamedDef> WorkspaceIndex::units_where(base::FunctionRef<bool(const Def&)> test) const {
  std::vector<NamedDef> found;
  for_each_key(&NameTables::units, [&](std::string_view name, const std::vector<Def>& defs) {
    for (const Def& def : defs) {
      if (test(def)) found.push_back({name, &def});
    }
  });
  return found;
}

std::vector<NamedDef> WorkspaceIndex::units_of(SymbolKind kind) const {
  return units_where([&](const Def& def) { return def.kind == kind; });
}

std::vector<NamedDef> WorkspaceIndex::instantiable_units() const {
  return units_where([](const Def& def) { return def.is_instantiable(); });
}

Defs WorkspaceIndex::member(std::string_view owner, std::string_view name, Reach reach) const {
  dependents::note(DependencyKind::Members, owner);
  const Defs ordinary = list_at(members_of(owner), name);
  if (!ordinary.empty() || reach == Reach::Ordinary) return ordinary;
  dependents::note(DependencyKind::HierMembers, owner);
  return list_at(hier_members_of(owner), name);
}

const NameTable<Def>& WorkspaceIndex::members_of(std::string_view owner) const {
  dependents::note(DependencyKind::Members, owner);
  const auto* found = entry(&NameTables::members, owner);
  return found ? found->second : NoMembers;
}

const NameTable<Def>& WorkspaceIndex::hier_members_of(std::string_view owner) const {
  const auto* found = entry(&NameTables::hier_members, owner);
  return found ? found->second : NoMembers;
}

std::span<const NameEntry> WorkspaceIndex::bases_of(std::string_view class_name) const {
  return list_of(&NameTables::bases, class_name);
}

std::span<const InFile<Reexport>> WorkspaceIndex::reexports_of(std::string_view package) const {
  return list_of(&NameTables::reexports, package);
}

// The members of one name, by owner key, in the ordinary or the hierarchical table.
void WorkspaceIndex::add_members_named(std::vector<WorkspaceSymbol>& hits, std::string_view name, Reach reach) const {
  const auto* found = entry(&NameTables::owners, name);
  if (!found) return;
  // A common name has an owner entry in most files: sorting them once is cheaper than a set of them.
  std::vector<std::string_view> owners;
  owners.reserve(found->second.size());
  for (const NameEntry& owner : found->second) owners.push_back(owner.name);
  std::ranges::sort(owners);
  owners.erase(std::ranges::unique(owners).begin(), owners.end());
  const auto table = reach == Reach::Ordinary ? &NameTables::members : &NameTables::hier_members;
  for (const std::string_view owner : owners) {
    if (const auto* members = entry(table, owner)) add_hits(hits, found->first, list_at(members->second, name), owner);
  }
}

std::vector<WorkspaceSymbol> WorkspaceIndex::hierarchical_declarations(std::string_view name) const {
  std::vector<WorkspaceSymbol> hits;
  add_members_named(hits, name, Reach::Hierarchical);
  return hits;
}

std::vector<IndexedDefine> WorkspaceIndex::find_define(std::string_view name) const {
  std::vector<IndexedDefine> found;
  for (const auto [file, index] : list_of(&NameTables::defines, name)) {
    // Tables read from an image come with no proof that they fit the digests beyond the records' checksums.
    const std::vector<vlog_parser::Define>& defines = record(file).facts().defines;
    if (index < defines.size()) found.push_back({file, &defines[index]});
  }
  return found;
}

imports::Exports WorkspaceIndex::exports(std::string_view package) const {
  const Defs defs = units(package);
  if (defs.size() > 1) return {.kind = imports::ExportsKind::Ambiguous};
  if (defs.empty() || defs.front().kind != SymbolKind::Package) return {.kind = imports::ExportsKind::Unknown};
  imports::Exports visible{.kind = imports::ExportsKind::Names};
  for (const NamedDef& member : members_of_chain_in(*this, package)) visible.names.emplace_back(member.name);
  return visible;
}

std::vector<WorkspaceSymbol> WorkspaceIndex::symbols_where(base::FunctionRef<bool(std::string_view)> test,
                                                           base::Pool* pool) const {
  std::vector<WorkspaceSymbol> hits;
  for_each_key(&NameTables::units, [&](std::string_view name, const std::vector<Def>& defs) {
    if (test(name)) add_hits(hits, name, defs);
  });
  for_each_key(&NameTables::members, [&](std::string_view owner, const NameTable<Def>& members) {
    for (const auto& [name, defs] : members) {
      if (test(name)) add_hits(hits, name, defs, owner);
    }
  });
  sort_hits(hits, pool);
  return hits;
}

std::vector<WorkspaceSymbol> WorkspaceIndex::workspace_symbols(std::string_view query, base::Pool* pool) const {
  return symbols_where([&](std::string_view name) { return contains_ignore_ascii_case(name, query); }, pool);
}

std::vector<WorkspaceSymbol> WorkspaceIndex::symbols_named(const std::set<std::string_view>& names) const {
  std::vector<WorkspaceSymbol> hits;
  for (const std::string_view name : names) {
    if (const auto* unit = entry(&NameTables::units, name)) add_hits(hits, unit->first, unit->second);
    add_members_named(hits, name, Reach::Ordinary);
  }
  sort_hits(hits);
  return hits;
}

std::span<const ReferenceSite> WorkspaceIndex::references_to(const Def& def) const {
  return postings_.sites_of(DefinitionKey::of(def));
}

bool WorkspaceIndex::references_are_ambiguous(const Def& def) const {
  return postings_.is_ambiguous(DefinitionKey::of(def));
}

}  // namespace vlog_semantic::workspace
