// The cross-file view of a project, built from nothing but the digests of its files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/pool.hpp"
#include "vlog_semantic/imports.hpp"
#include "vlog_semantic/workspace/dependents.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/held.hpp"
#include "vlog_semantic/workspace/postings.hpp"
#include "vlog_semantic/workspace/tables.hpp"

namespace base {
class Pool;
}

namespace vlog_semantic::workspace {

// Which members a lookup sees: the ordinary ones, or also those that only a hierarchical path reaches.
enum class Reach : std::uint8_t { Ordinary, Hierarchical };

struct NamedDef {
  std::string_view name;
  const Def* def = nullptr;
};

struct WorkspaceSymbol {
  std::string_view name;
  const Def* def = nullptr;
  std::optional<std::string_view> container;  // the owner key; absent for a unit
};

struct IndexedDefine {
  FileId file{};
  const vlog_parser::Define* define = nullptr;
};

// How many keys each table holds, for statistics.
struct TableSizes {
  std::size_t units = 0;
  std::size_t members = 0;       // ordinary members, by owner key and name
  std::size_t hier_members = 0;  // the same for those that only a hierarchical path reaches
  std::size_t references = 0;    // definitions that references resolve to
  std::size_t instantiations = 0;

  friend bool operator==(const TableSizes&, const TableSizes&) = default;
};

// No query fails: what the index does not hold gives an empty answer. Answers are views into the index and end
// with its next change; so does a FileId, unless the change says that it keeps them.
//
// One thread at a time may use an index. A copy is independent of the original, except that a layer's copy stands
// on the same index as the layer.
class WorkspaceIndex final : public imports::PackageExports {
 public:
  WorkspaceIndex() = default;
  // In any order. Of several records with one path the first counts. A pool resolves the references side by side;
  // the index is the one that one thread builds.
  explicit WorkspaceIndex(std::vector<FileFacts> records, base::Pool* pool = nullptr);
  // The same for a caller that only looks names up: no reference is resolved, so `references_to`, `postings` and
  // `dependents` answer nothing, and a change costs only the tables of the files it touches. A copy shares the
  // digests with the original, so that copying costs the tables and not the files.
  static WorkspaceIndex for_lookups(std::vector<FileFacts> records);
  // A copy of this index that only looks names up: it shares the digests and copies the name tables, but none of
  // the resolved references, so a full index is copied at the price of a lookups-only one.
  WorkspaceIndex lookups_copy() const;
  // What a lookups-only copy of `base` would answer once `replacing` had been updated into it, for a caller that
  // only looks names up: the layer holds its own lists only for the keys that the old and new digests of those
  // files join, and asks `base` for every other one, so that its cost follows the files and not the project. `base`
  // must outlive the layer unchanged and not be a layer itself; every path must be one that `base` holds. Of
  // several records with one path the first counts. A layer never changes, and is read through its queries: asking
  // it for whole tables throws.
  static WorkspaceIndex layered(const WorkspaceIndex& base, std::vector<FileFacts> replacing);

  // What building the index gave beside its digests, its name tables and what resolving the references gave, for
  // `with_resolution` to read back; none for an index that resolves nothing or holds dead records. A pool writes its
  // pieces side by side.
  std::optional<std::string> resolution(base::Pool* pool = nullptr) const;
  // The index of `records` without building its tables or resolving a reference: `resolution` must come from an
  // index of exactly these records, which the caller answers for. None, and the records left as they are, when they are
  // not in index order (ascending paths, one record each) or `resolution` cannot be read for as many files. Its
  // tables are read side by side on `pool` when one is given.
  static std::optional<WorkspaceIndex> with_resolution(std::vector<FileFacts>& records, std::string_view resolution,
                                                       base::Pool* pool = nullptr);
  // The same for digests that may still be records: none of them is decoded.
  static std::optional<WorkspaceIndex> with_resolution(std::vector<std::shared_ptr<const HeldFacts>>& records,
                                                       std::string_view resolution, base::Pool* pool = nullptr);
  // A resolution read ahead of the records it was written for, so that reading it need not wait for them.
  class Resolution;
  // What `resolution` holds for as many files; none when it cannot be read. Read side by side on `pool` when one is
  // given, which work the pool runs may do as well.
  static std::optional<Resolution> read_resolution(std::string_view resolution, std::size_t files,
                                                   base::Pool* pool = nullptr);
  // `with_resolution` of one read ahead, which goes with the call; none, and the records left as they are, when they
  // are not in index order or not as many as it was read for.
  static std::optional<WorkspaceIndex> with_resolution(std::vector<std::shared_ptr<const HeldFacts>>& records,
                                                       Resolution resolution);

  // What reads the name tables and the records of an index, and nothing that resolving references makes.
  using TablesReader = base::FunctionRef<void(const WorkspaceIndex&)>;
  // Folds in a batch with one rebuild. Of several records with one path the last counts, even if it is also `removed`.
  // A pool resolves the files side by side, as for the constructor. `tables_ready` is called once, with the name
  // tables and the records as the absorb leaves them; a pool calls it while the references resolve.
  void absorb(std::vector<FileFacts> records, std::span<const base::Path> removed = {}, base::Pool* pool = nullptr,
              std::optional<TablesReader> tables_ready = std::nullopt);
  // The live digests, shared with this index: what `of_held` makes an index of again when a change that may have
  // left this one half made has to be undone.
  std::vector<std::shared_ptr<const HeldFacts>> held_records() const;
  static WorkspaceIndex of_held(std::vector<std::shared_ptr<const HeldFacts>> records, base::Pool* pool = nullptr);
  // Whether anything changed. A known path keeps all FileIds, and only the files that read a changed name are
  // resolved again. A new path costs a rebuild, so `absorb` new files together.
  bool update_facts(FileFacts facts);
  // Takes out all of a file and keeps all FileIds: it stays as a dead record until the next rebuild.
  void withdraw(const base::Path& path);

  // Files. A dead one counts as absent.

  std::optional<FileId> file_id(const base::Path& path) const;
  const FileFacts* facts_for(const base::Path& path) const;
  const FileFacts* facts_of(FileId file) const;
  // Whether the live file of that path holds the word among its words, asked without decoding a record still held.
  bool holds_word(const base::Path& path, std::string_view word) const;
  bool holds_word(FileId file, std::string_view word) const;
  // Ascending, and so in path order.
  std::vector<FileId> live_files() const;
  std::vector<FileId> files_naming_in_macros(std::string_view name) const;
  // The path of a live file; none for a dead one or an id past the end.
  const base::Path* path_of(FileId file) const;
  // Every path the index holds, dead ones included, in index order: one per FileId.
  std::vector<base::Path> paths() const;
  // The digests of the live files, in path order.
  std::vector<const FileFacts*> live_records() const;
  // How many paths it holds, dead ones included.
  std::size_t path_count() const { return records_.size(); }
  std::size_t live_count() const;

  // Declarations. `units`, `member` and `members_of` note what they read for a dependency recording.

  Defs units(std::string_view name) const;
  // In name order, once for each declaration.
  std::vector<NamedDef> units_of(SymbolKind kind) const;
  std::vector<NamedDef> instantiable_units() const;
  // An ordinary member hides a hierarchical one of its name. Inherited and re-exported members are in members.hpp.
  Defs member(std::string_view owner, std::string_view name, Reach reach = Reach::Ordinary) const;
  // The ordinary ones.
  const NameTable<Def>& members_of(std::string_view owner) const;
  // The members of that name that only a hierarchical path reaches, by owner key.
  std::vector<WorkspaceSymbol> hierarchical_declarations(std::string_view name) const;
  std::vector<IndexedDefine> find_define(std::string_view name) const;
  // What the class extends, as written; the first entry counts. Notes nothing.
  std::span<const NameEntry> bases_of(std::string_view class_name) const;
  // The re-exports of a package. Notes nothing.
  std::span<const InFile<Reexport>> reexports_of(std::string_view package) const;
  // The members that only a hierarchical path reaches. Notes nothing.
  const NameTable<Def>& hier_members_of(std::string_view owner) const;
  // The names are ascending. A package that shares its name with any other unit is `Ambiguous`.
  imports::Exports exports(std::string_view package) const override;

  // Searches of the units and ordinary members. Hits are ordered by name, container, file and place.

  // A pool puts the hits in order side by side.
  std::vector<WorkspaceSymbol> symbols_where(base::FunctionRef<bool(std::string_view name)> test,
                                             base::Pool* pool = nullptr) const;
  // The name contains the query, whatever the case of its ASCII letters.
  std::vector<WorkspaceSymbol> workspace_symbols(std::string_view query, base::Pool* pool = nullptr) const;
  std::vector<WorkspaceSymbol> symbols_named(const std::set<std::string_view>& names) const;

  // References.

  // Those of its own file too, but none that has further candidates.
  std::span<const ReferenceSite> references_to(const Def& def) const;
  // Whether some reference may mean this definition or another.
  bool references_are_ambiguous(const Def& def) const;

  // The tables themselves, to be read in order. Reading them notes nothing.

  const NameTables& tables() const { return whole().tables_; }
  const Postings& postings() const { return postings_; }
  const Dependents& dependents() const { return dependents_; }
  // What instantiates the module, by the name as written.
  std::span<const InstantiationEdge> instantiations(std::string_view module) const {
    return list_of(&NameTables::instantiations, module);
  }
  const NameTable<InstantiationEdge>& instantiations() const { return whole().tables_.instantiations; }
  TableSizes table_sizes() const;

 private:
  // A digest never changes once it is held: a change replaces it, so copies of the index can share it.
  struct Record {
    std::shared_ptr<const HeldFacts> held;
    bool dead = false;  // withdrawn; its facts are empty

    const base::Path& path() const { return held->path(); }
    const FileFacts& facts() const { return held->facts(); }
  };

  Record& record(FileId file) { return records_[std::to_underlying(file)]; }
  const Record& record(FileId file) const { return records_[std::to_underlying(file)]; }
  // Also finds a dead one.
  std::optional<FileId> position_of(const base::Path& path) const;

  // What `resolution` holds, for as many files, with room for their records.
  static std::optional<WorkspaceIndex> without_records(std::string_view resolution, std::size_t files,
                                                       base::Pool* pool);
  // A fresh index of the records; `lookups_only` as `for_lookups` has it.
  static WorkspaceIndex built(std::vector<std::shared_ptr<const HeldFacts>> records, bool lookups_only,
                              base::Pool* pool = nullptr, std::optional<TablesReader> tables_ready = std::nullopt);
  // `absorb` without a rebuild; false, and nothing done, when a rebuild must drop dead records. The records are in
  // path order, one per path.
  bool absorb_in_place(std::vector<FileFacts>& records, base::Pool* pool, std::optional<TablesReader> tables_ready);
  // Whether the records, in path order and one per path, replace so many of the files held that `absorb` builds the
  // index afresh rather than in place.
  bool replaces_most(const std::vector<FileFacts>& records) const;
  void replace_facts(FileId file, FileFacts facts);
  void replace_all(std::vector<FileFacts> replacing, base::Pool* pool);
  // Puts `facts` in the place of the file's own and in the tables, with the count of references; what reads them is
  // the caller's to resolve.
  void hold_facts(FileId file, FileFacts facts);
  std::set<FileId> files_to_resolve_again(FileId file, const FileFacts& facts) const;
  void resolve(FileId file);
  // `resolve` of each file; they are ascending.
  void resolve_all(std::span<const FileId> files, base::Pool* pool);
  // `resolve_all`, with the tables' reader given this index meanwhile, or first when there is no pool.
  void resolve_all_beside(std::span<const FileId> files, base::Pool* pool, std::optional<TablesReader> tables_ready);
  void unresolve(const std::set<FileId>& files);
  FilePostings postings_of(FileId file) const;
  std::vector<NamedDef> units_where(base::FunctionRef<bool(const Def&)> test) const;
  void add_members_named(std::vector<WorkspaceSymbol>& hits, std::string_view name, Reach reach) const;

  // The entry that counts for the key. A layer answers a key that no replaced file's digest joins from the index
  // under it, and settles any other on its first reading: the list under it without the replaced files' entries,
  // and with those of their new digests.
  template <class Value>
  const std::pair<const std::string, Value>* entry(NameMap<Value> NameTables::* table, std::string_view key) const {
    if (!base_) {
      const auto found = (tables_.*table).find(key);
      return found == (tables_.*table).end() ? nullptr : &*found;
    }
    NameMap<Value>& settled = settled_.*table;
    if (const auto found = settled.find(key); found != settled.end()) return &*found;
    const auto* under = base_->entry(table, key);
    const NameMap<Value>& fresh = tables_.*table;
    const auto mine = fresh.find(key);
    if (mine == fresh.end() && !(touched_.*table).contains(key)) return under;
    Value value = settle(under ? &under->second : nullptr, mine == fresh.end() ? nullptr : &mine->second);
    return &*settled.emplace(key, std::move(value)).first;
  }
  template <class Entry>
  std::vector<Entry> settle(const std::vector<Entry>* under, const std::vector<Entry>* fresh) const {
    std::vector<Entry> list;
    if (under) {
      std::ranges::copy_if(*under, std::back_inserter(list),
                           [&](const Entry& entry) { return !std::ranges::binary_search(replaced_, entry.file); });
    }
    if (fresh) {
      const auto middle = list.insert(list.end(), fresh->begin(), fresh->end());
      std::ranges::inplace_merge(list, middle, {}, &Entry::file);
    }
    return list;
  }
  NameTable<Def> settle(const NameTable<Def>* under, const NameTable<Def>* fresh) const;
  template <class Entry>
  std::span<const Entry> list_of(NameTable<Entry> NameTables::* table, std::string_view key) const {
    const auto* found = entry(table, key);
    return found ? std::span<const Entry>(found->second) : std::span<const Entry>();
  }
  // Every key of the table, of a layer and of the index under it alike, in name order, with what counts for it.
  template <class Value, class Visit>
  void for_each_key(NameMap<Value> NameTables::* table, const Visit& visit) const;
  // This index, which must not be a layer, for the readers of whole tables.
  const WorkspaceIndex& whole() const;
  // Throws on a layer, which never changes.
  void check_changeable() const;

  // Of a layer: the index under it, the files whose digests it replaces (ascending), the keys that their old digests
  // join, and the lists settled so far. Its own tables hold only the new digests.
  const WorkspaceIndex* base_ = nullptr;
  std::vector<FileId> replaced_;
  NameTables touched_;
  mutable NameTables settled_;
  std::vector<Record> records_;      // strictly ascending by path
  std::size_t reference_count_ = 0;  // of all records
  bool lookups_only_ = false;
  NameTables tables_;
  Postings postings_;
  Dependents dependents_;
};

class WorkspaceIndex::Resolution {
 private:
  friend WorkspaceIndex;
  Resolution(WorkspaceIndex index, std::size_t files) : index_(std::move(index)), files_(files) {}
  WorkspaceIndex index_;  // without its records yet
  std::size_t files_;
};

// Whether things are in the order of an index's files, one of each path.
template <class T, class PathOf = std::identity>
bool in_index_order(const std::vector<T>& things, PathOf path_of = {}) {
  return std::ranges::adjacent_find(things, std::ranges::greater_equal{}, path_of) == things.end();
}

// Puts things in the order of an index's files, and keeps only the first of those with one path. A digest is large,
// so their places are sorted and each thing is moved once.
template <class T, class PathOf = std::identity>
void index_order(std::vector<T>& things, PathOf path_of = {}) {
  // Things mostly come in that order already: the walk lists files by path.
  if (in_index_order(things, path_of)) return;
  const auto path_at = [&](std::uint32_t at) -> decltype(auto) { return std::invoke(path_of, things[at]); };
  std::vector<std::uint32_t> order(things.size());
  for (std::uint32_t at = 0; at < order.size(); ++at) order[at] = at;
  std::ranges::stable_sort(order, {}, path_at);
  order.erase(std::ranges::unique(order, {}, path_at).begin(), order.end());
  std::vector<T> sorted;
  sorted.reserve(order.size());
  for (const std::uint32_t at : order) sorted.push_back(std::move(things[at]));
  things = std::move(sorted);
}

}  // namespace vlog_semantic::workspace
