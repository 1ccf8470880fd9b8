// Building the index, and keeping it current as files change.
#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/overloaded.hpp"
#include "base/pool.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_semantic::workspace {
namespace {

// One pass over all postings beats resolving the stale files a second time when the index is this large,
// and they hold more than one in so many of its references.
constexpr std::size_t SweepMinReferences = 20'000;
constexpr std::size_t SweepRatio = 8;
// A batch that replaces one in this many of the held files, or more, builds the index afresh.
constexpr std::size_t RebuildShare = 2;

// What the resolution of another file can depend on. The rest of a declaration may change freely.
auto resolution_view(const Decl& decl) { return std::tie(decl.name, decl.name_range, decl.kind, decl.type_name); }

using DeclView = decltype(resolution_view(Decl{}));

// What one file gives to the lookups of others, by the name that they note.
template <class View>
using Contribution = std::map<std::string_view, std::vector<View>>;

Contribution<DeclView> units_in(const FileFacts& facts) {
  Contribution<DeclView> units;
  for (const Decl& unit : facts.units) units[unit.name].push_back(resolution_view(unit));
  return units;
}

Contribution<DeclView> members_in(const FileFacts& facts, Reach reach) {
  Contribution<DeclView> members;
  for (const auto& [owner, decl] : facts.members) {
    if (decl.hierarchical == (reach == Reach::Hierarchical)) members[owner].push_back(resolution_view(decl));
  }
  return members;
}

Contribution<Reexport> reexports_in(const FileFacts& facts) {
  Contribution<Reexport> reexports;
  for (const auto& [package, reexport] : facts.reexports) reexports[package].push_back(reexport);
  return reexports;
}

// The first `extends` of a class name decides its base, so an earlier file's leaves this one no say.
Contribution<std::string_view> bases_in(const FileFacts& facts, FileId file, const NameTables& tables) {
  Contribution<std::string_view> bases;
  for (const auto& [base, derived] : facts.inheritance) {
    const auto known = list_at(tables.bases, derived.name);
    if (known.empty() || known.front().file >= file) bases.try_emplace(derived.name, 1, base);
  }
  return bases;
}

template <class View>
NameSet differing(const Contribution<View>& before, const Contribution<View>& after) {
  NameSet names;
  for (const auto& [name, views] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != views) names.emplace(name);
  }
  for (const auto& [name, views] : after) {
    if (!before.contains(name)) names.emplace(name);
  }
  return names;
}

// The entries of all other files stay as they are, so comparing the two digests is enough.
PerKind<NameSet> changed_names(const FileFacts& before, const FileFacts& after, FileId file, const NameTables& tables) {
  using enum DependencyKind;
  PerKind<NameSet> changed;
  changed[Unit] = differing(units_in(before), units_in(after));
  changed[Members] = differing(members_in(before, Reach::Ordinary), members_in(after, Reach::Ordinary));
  changed[HierMembers] = differing(members_in(before, Reach::Hierarchical), members_in(after, Reach::Hierarchical));
  changed[Bases] = differing(bases_in(before, file, tables), bases_in(after, file, tables));
  changed[Reexports] = differing(reexports_in(before), reexports_in(after));
  return changed;
}

}  // namespace

namespace {

std::vector<std::shared_ptr<const HeldFacts>> held(std::vector<FileFacts> records) {
  std::vector<std::shared_ptr<const HeldFacts>> shared;
  shared.reserve(records.size());
  for (FileFacts& facts : records) shared.push_back(HeldFacts::of(std::move(facts)));
  return shared;
}

}  // namespace

WorkspaceIndex::WorkspaceIndex(std::vector<FileFacts> records, base::Pool* pool)
    : WorkspaceIndex(built(held(std::move(records)), false, pool)) {}

WorkspaceIndex WorkspaceIndex::for_lookups(std::vector<FileFacts> records) {
  return built(held(std::move(records)), true);
}

WorkspaceIndex WorkspaceIndex::lookups_copy() const {
  if (base_) return *this;
  WorkspaceIndex copy;
  copy.records_ = records_;
  copy.reference_count_ = reference_count_;
  copy.lookups_only_ = true;
  copy.tables_ = tables_;
  return copy;
}

// A rename or a move checks the project as its edits would leave it, and edits few of its files: copying the tables
// of a large project for each check would cost more than the check itself, and so would settling every list the
// edited files join, when the check reads only some of them.
WorkspaceIndex WorkspaceIndex::layered(const WorkspaceIndex& base, std::vector<FileFacts> replacing) {
  base.check_changeable();
  index_order(replacing, &FileFacts::path);
  WorkspaceIndex layer;
  layer.base_ = &base;
  layer.records_ = base.records_;
  layer.reference_count_ = base.reference_count_;
  layer.lookups_only_ = true;
  for (FileFacts& facts : replacing) {
    const std::optional<FileId> file = base.position_of(facts.path);
    if (!file) throw std::invalid_argument("a layer replaces only files that its index holds");
    Record& held = layer.record(*file);
    layer.touched_.note_keys(held.facts());
    layer.reference_count_ -= held.facts().references.size();
    held = {.held = HeldFacts::of(std::move(facts))};
    layer.reference_count_ += held.facts().references.size();
    // In path order, and so each after all the files the layer holds already.
    layer.tables_.append(*file, held.facts());
    layer.replaced_.push_back(*file);
  }
  return layer;
}

std::optional<std::string> WorkspaceIndex::resolution(base::Pool* pool) const {
  if (lookups_only_ || std::ranges::any_of(records_, &Record::dead)) return std::nullopt;
  image::Writer out;
  out.u32(static_cast<std::uint32_t>(records_.size()));
  out.u64(reference_count_);
  if (!pool || pool->threads() == 1) {
    tables_.encode(out);
    postings_.encode(out);
    out.piece([&] { dependents_.encode(out); });
    return std::move(out.bytes);
  }
  // Each piece is written by itself and they are joined in order, the postings, the largest, begun first.
  constexpr std::size_t Pieces = NameTables::Pieces + Postings::Pieces + 1;
  std::array<image::Writer, Pieces> pieces;
  pool->for_each(Pieces, [&](std::size_t task) {
    if (task < Postings::Pieces) return postings_.encode_piece(task, pieces[NameTables::Pieces + task]);
    if (task == Postings::Pieces) return dependents_.encode(pieces.back());
    const std::size_t piece = task - Postings::Pieces - 1;
    tables_.encode_piece(piece, pieces[piece]);
  });
  std::size_t size = out.bytes.size();
  for (const image::Writer& piece : pieces) size += sizeof(std::uint32_t) + piece.bytes.size();
  out.bytes.reserve(size);
  for (const image::Writer& piece : pieces) out.text(piece.bytes);
  return std::move(out.bytes);
}

std::optional<WorkspaceIndex> WorkspaceIndex::without_records(std::string_view resolution, std::size_t files,
                                                              base::Pool* pool) {
  image::Reader in(resolution);
  if (in.u32() != files) return std::nullopt;
  const auto count = static_cast<std::uint32_t>(files);
  WorkspaceIndex index;
  index.reference_count_ = in.u64();
  const std::array<std::string_view, NameTables::Pieces> tables = NameTables::pieces(in);
  std::array<std::string_view, Postings::Pieces> postings;
  for (std::string_view& piece : postings) piece = in.text();
  const std::string_view dependents = in.text();
  if (!in.done()) return std::nullopt;

  // Each piece goes into a table of its own, so they are read side by side and each alike on any thread. The
  // postings, the largest pieces, go first, and the other threads read the tables' pieces meanwhile.
  constexpr std::size_t DependentsPiece = Postings::Pieces;
  constexpr std::size_t Pieces = DependentsPiece + 1 + NameTables::Pieces;
  std::array<bool, Pieces> read{};
  Postings::Reading reading_postings(count);
  NameTables::Reading reading_tables(count);
  const auto read_piece = [&](std::size_t piece) {
    if (piece < DependentsPiece) {
      read[piece] = reading_postings.piece(piece, postings[piece]);
    } else if (piece == DependentsPiece) {
      image::Reader bytes(dependents);
      index.dependents_ = Dependents::decode(bytes, count);
      read[piece] = bytes.done();
    } else {
      read[piece] = reading_tables.piece(piece - DependentsPiece - 1, tables[piece - DependentsPiece - 1]);
    }
  };
  base::for_each(pool, Pieces, read_piece);
  if (!std::ranges::all_of(read, std::identity())) return std::nullopt;
  std::optional<NameTables> tables_read = std::move(reading_tables).joined();
  std::optional<Postings> postings_read = std::move(reading_postings).joined();
  if (!tables_read || !postings_read) return std::nullopt;
  index.tables_ = *std::move(tables_read);
  index.postings_ = *std::move(postings_read);
  index.records_.reserve(files);
  return index;
}

std::optional<WorkspaceIndex> WorkspaceIndex::with_resolution(std::vector<FileFacts>& records,
                                                              std::string_view resolution, base::Pool* pool) {
  if (!in_index_order(records, &FileFacts::path)) return std::nullopt;
  std::optional<WorkspaceIndex> index = without_records(resolution, records.size(), pool);
  if (!index) return std::nullopt;
  for (FileFacts& facts : records) index->records_.push_back({.held = HeldFacts::of(std::move(facts))});
  return index;
}

std::optional<WorkspaceIndex> WorkspaceIndex::with_resolution(std::vector<std::shared_ptr<const HeldFacts>>& records,
                                                              std::string_view resolution, base::Pool* pool) {
  const auto path_of = [](const std::shared_ptr<const HeldFacts>& held) -> const base::Path& { return held->path(); };
  if (!in_index_order(records, path_of)) return std::nullopt;
  std::optional<WorkspaceIndex> index = without_records(resolution, records.size(), pool);
  if (!index) return std::nullopt;
  for (auto& held : records) index->records_.push_back({.held = std::move(held)});
  return index;
}

std::optional<WorkspaceIndex::Resolution> WorkspaceIndex::read_resolution(std::string_view resolution,
                                                                          std::size_t files, base::Pool* pool) {
  std::optional<WorkspaceIndex> index = without_records(resolution, files, pool);
  if (!index) return std::nullopt;
  return Resolution(*std::move(index), files);
}

std::optional<WorkspaceIndex> WorkspaceIndex::with_resolution(std::vector<std::shared_ptr<const HeldFacts>>& records,
                                                              Resolution resolution) {
  const auto path_of = [](const std::shared_ptr<const HeldFacts>& held) -> const base::Path& { return held->path(); };
  if (!in_index_order(records, path_of)) return std::nullopt;
  if (resolution.files_ != records.size()) return std::nullopt;
  WorkspaceIndex& index = resolution.index_;
  for (auto& held : records) index.records_.push_back({.held = std::move(held)});
  return std::move(index);
}

void WorkspaceIndex::absorb(std::vector<FileFacts> records, std::span<const base::Path> removed, base::Pool* pool,
                            std::optional<TablesReader> tables_ready) {
  check_changeable();
  // The newest record of a path counts, so the newest go in front of the ones they hide.
  std::ranges::reverse(records);
  index_order(records, &FileFacts::path);
  if (removed.empty() && !replaces_most(records) && absorb_in_place(records, pool, tables_ready)) return;
  for (const base::Path& path : removed) {
    if (const auto file = position_of(path)) record(*file).dead = true;
  }
  auto batch = held(std::move(records));
  for (Record& record : records_) {
    if (!record.dead) batch.push_back(std::move(record.held));
  }
  *this = built(std::move(batch), lookups_only_, pool, tables_ready);
}

// Once a batch replaces most of the files held, as a rename applied across the project does, building the index
// afresh costs less than resolving each reader of what they change in place, and gives the same index.
bool WorkspaceIndex::replaces_most(const std::vector<FileFacts>& records) const {
  const auto replaced =
      std::ranges::count_if(records, [&](const FileFacts& facts) { return position_of(facts.path).has_value(); });
  return !records_.empty() && static_cast<std::size_t>(replaced) * RebuildShare >= records_.size();
}

std::vector<std::shared_ptr<const HeldFacts>> WorkspaceIndex::held_records() const {
  std::vector<std::shared_ptr<const HeldFacts>> held;
  held.reserve(records_.size());
  for (const Record& record : records_) {
    if (!record.dead) held.push_back(record.held);
  }
  return held;
}

WorkspaceIndex WorkspaceIndex::of_held(std::vector<std::shared_ptr<const HeldFacts>> records, base::Pool* pool) {
  return built(std::move(records), false, pool);
}

// A scan publishes what it has indexed so far, batch after batch; rebuilding at each would make a first scan
// quadratic. Without dead records a rebuild only moves the held files up past the new ones, so their tables,
// postings and readers are renumbered instead, and only the held files that read a name a new one declares are
// resolved again, with the new ones.
bool WorkspaceIndex::absorb_in_place(std::vector<FileFacts>& records, base::Pool* pool,
                                     std::optional<TablesReader> tables_ready) {
  if (std::ranges::any_of(records_, &Record::dead)) return false;
  std::vector<FileFacts> known, fresh;
  for (FileFacts& facts : records) (position_of(facts.path) ? known : fresh).push_back(std::move(facts));
  replace_all(std::move(known), pool);
  if (fresh.empty()) {
    if (tables_ready) (*tables_ready)(*this);
    return true;
  }

  std::set<FileId> stale;
  // Nobody reads the names of an empty index yet.
  if (!lookups_only_ && !records_.empty()) {
    const FileFacts none;
    for (const FileFacts& added : fresh) {
      // Where the file goes among the held ones, as `changed_names` compares it with their FileIds.
      const auto before = static_cast<FileId>(
          std::ranges::partition_point(records_, [&](const Record& held) { return held.path() < added.path; }) -
          records_.begin());
      const PerKind<NameSet> declared = changed_names(none, added, before, tables_);
      for (const DependencyKind kind : DependencyKinds) {
        for (const std::string& name : declared[kind]) {
          const auto readers = dependents_.readers_of(kind, name);
          stale.insert(readers.begin(), readers.end());
        }
      }
    }
    if (!stale.empty()) unresolve(stale);
  }

  std::vector<FileId> moved_to(records_.size());
  std::vector<FileId> added;
  std::vector<Record> merged;
  merged.reserve(records_.size() + fresh.size());
  for (std::size_t held = 0, next = 0; held < records_.size() || next < fresh.size();) {
    const auto file = static_cast<FileId>(merged.size());
    if (next < fresh.size() && (held == records_.size() || fresh[next].path < records_[held].path())) {
      added.push_back(file);
      merged.push_back({.held = HeldFacts::of(std::move(fresh[next++]))});
    } else {
      moved_to[held] = file;
      merged.push_back(std::move(records_[held++]));
    }
  }
  records_ = std::move(merged);
  if (std::to_underlying(added.front()) != moved_to.size()) {
    tables_.renumber(moved_to);
    postings_.renumber(moved_to);
    dependents_.renumber(moved_to);
  }
  // A file after all the held ones goes at the end of every list it joins; those come last.
  std::vector<const FileFacts*> appended;
  for (const FileId file : added) {
    if (moved_to.empty() || file > moved_to.back()) {
      appended.push_back(&record(file).facts());
    } else {
      tables_.insert(file, record(file).facts());
    }
    reference_count_ += record(file).facts().references.size();
  }
  if (!appended.empty()) {
    tables_.append_all(static_cast<FileId>(records_.size() - appended.size()), appended, pool);
  }
  if (lookups_only_) {
    if (tables_ready) (*tables_ready)(*this);
    return true;
  }
  std::set<FileId> to_resolve(added.begin(), added.end());
  for (const FileId file : stale) to_resolve.insert(moved_to[std::to_underlying(file)]);
  resolve_all_beside(std::vector(to_resolve.begin(), to_resolve.end()), pool, tables_ready);
  return true;
}

bool WorkspaceIndex::update_facts(FileFacts facts) {
  check_changeable();
  const std::optional<FileId> file = position_of(facts.path);
  if (!file) {
    std::vector<FileFacts> batch;
    batch.push_back(std::move(facts));
    absorb(std::move(batch));
    return true;
  }
  const bool revived = std::exchange(record(*file).dead, false);
  if (!revived && record(*file).facts() == facts) return false;
  replace_facts(*file, std::move(facts));
  return true;
}

void WorkspaceIndex::withdraw(const base::Path& path) {
  check_changeable();
  const std::optional<FileId> file = file_id(path);
  if (!file) return;
  replace_facts(*file, {.path = path});
  record(*file).dead = true;
}

WorkspaceIndex WorkspaceIndex::built(std::vector<std::shared_ptr<const HeldFacts>> records, bool lookups_only,
                                     base::Pool* pool, std::optional<TablesReader> tables_ready) {
  WorkspaceIndex index;
  index.lookups_only_ = lookups_only;
  const auto path_of = [](const std::shared_ptr<const HeldFacts>& held) -> const base::Path& { return held->path(); };
  index_order(records, path_of);
  index.records_.reserve(records.size());
  std::vector<const FileFacts*> digests;
  digests.reserve(records.size());
  for (auto& held : records) {
    digests.push_back(&held->facts());
    index.reference_count_ += held->facts().references.size();
    index.records_.push_back({.held = std::move(held)});
  }
  index.tables_.append_all(FileId{0}, digests, pool);
  if (lookups_only) {
    if (tables_ready) (*tables_ready)(index);
    return index;
  }
  index.resolve_all_beside(index.live_files(), pool, tables_ready);
  return index;
}

// As `replace_facts` for each, but a file that reads a name several of them change is resolved once, with all of them
// in place: a rename applied to many files would resolve the readers of the renamed name again for each file.
void WorkspaceIndex::replace_all(std::vector<FileFacts> replacing, base::Pool* pool) {
  std::vector<std::pair<FileId, FileFacts>> changed;
  std::set<FileId> stale;
  for (FileFacts& facts : replacing) {
    const FileId file = *position_of(facts.path);
    if (record(file).facts() == facts) continue;
    if (!lookups_only_) stale.merge(files_to_resolve_again(file, facts));
    changed.emplace_back(file, std::move(facts));
  }
  if (!stale.empty()) unresolve(stale);
  for (auto& [file, facts] : changed) hold_facts(file, std::move(facts));
  resolve_all(std::vector(stale.begin(), stale.end()), pool);
}

void WorkspaceIndex::replace_facts(FileId file, FileFacts facts) {
  std::set<FileId> stale;
  if (!lookups_only_) stale = files_to_resolve_again(file, facts);
  if (!stale.empty()) unresolve(stale);

  hold_facts(file, std::move(facts));
  for (const FileId reader : stale) resolve(reader);
}

void WorkspaceIndex::hold_facts(FileId file, FileFacts facts) {
  Record& held = record(file);
  std::shared_ptr<const HeldFacts> fresh = HeldFacts::of(std::move(facts));
  tables_.replace(file, held.facts(), fresh->facts());
  reference_count_ -= held.facts().references.size();
  held.held = std::move(fresh);
  reference_count_ += held.facts().references.size();
}

// When `facts` replace those of the file: itself, and all that read a name whose entries will differ.
std::set<FileId> WorkspaceIndex::files_to_resolve_again(FileId file, const FileFacts& facts) const {
  const PerKind<NameSet> changed = changed_names(record(file).facts(), facts, file, tables_);
  std::set<FileId> files{file};
  for (const DependencyKind kind : DependencyKinds) {
    for (const std::string& name : changed[kind]) {
      const auto readers = dependents_.readers_of(kind, name);
      files.insert(readers.begin(), readers.end());
    }
  }
  return files;
}

void WorkspaceIndex::resolve(FileId file) {
  dependents_.add(file, dependents::recording([&] { postings_.add(file, postings_of(file)); }));
}

// A file's references resolve against the tables alone, which stay as they are meanwhile, and each thread notes its
// own reads; what each file gave is filed in the files' order, as `resolve` would have filed it.
void WorkspaceIndex::resolve_all(std::span<const FileId> files, base::Pool* pool) {
  if (!pool || pool->threads() == 1 || files.size() < 2) {
    for (const FileId file : files) resolve(file);
    return;
  }
  std::vector<FilePostings> postings(files.size());
  std::vector<Reads> reads(files.size());
  pool->for_each(files.size(), [&](std::size_t at) {
    reads[at] = dependents::recording([&] { postings[at] = postings_of(files[at]); });
    group_by_definition(postings[at]);
  });
  // The postings and the readers are tables apart, filed side by side.
  pool->for_each(2, [&](std::size_t table) {
    if (table == 0) return postings_.add_all(files, std::move(postings), records_.size(), *pool);
    dependents_.add_all(files, std::move(reads), pool);
  });
}

// Resolving writes the postings and the readers and leaves the name tables and the records as they are, so the
// tables' reader runs beside it on the pool. What it looks up is noted by no file, whichever thread runs it.
void WorkspaceIndex::resolve_all_beside(std::span<const FileId> files, base::Pool* pool,
                                        std::optional<TablesReader> tables_ready) {
  const auto read_tables = [&] {
    static_cast<void>(dependents::recording([&] { (*tables_ready)(*this); }));
    return true;
  };
  if (!tables_ready || !pool) {
    if (tables_ready) read_tables();
    resolve_all(files, pool);
    return;
  }
  base::Pool::Task<bool> reading = pool->submit(read_tables);
  resolve_all(files, pool);
  reading.take();
}

// Undoes `resolve`. The tables must still be as the files saw them, since resolving them once more is how we learn
// where their postings and reads were filed.
void WorkspaceIndex::unresolve(const std::set<FileId>& files) {
  std::vector<bool> flags(records_.size());
  std::size_t share = 0;
  for (const FileId file : files) {
    flags[std::to_underlying(file)] = true;
    share += record(file).facts().references.size();
  }
  const auto is_stale = [&](FileId file) -> bool { return flags[std::to_underlying(file)]; };

  if (reference_count_ >= SweepMinReferences && share * SweepRatio > reference_count_) {
    postings_.remove_all(is_stale);
    dependents_.remove_all(is_stale);
    return;
  }
  std::vector<DefinitionKey> referred_to;
  for (const FileId file : files) {
    const Reads reads = dependents::recording([&] {
      for (const Posting& posting : postings_of(file).sites) referred_to.push_back(posting.definition);
    });
    dependents_.remove(file, reads);
  }
  postings_.remove(is_stale, std::move(referred_to));
}

FilePostings WorkspaceIndex::postings_of(FileId file) const {
  const FileFacts& facts = record(file).facts();
  base::Table<LookupId, Defs> answers;
  for (const Lookup& lookup : facts.lookups) answers.add(resolve_fact(*this, lookup));

  FilePostings postings;
  const base::Overloaded post{
      [&](const LocalReference& local) { postings.sites.push_back({{file, local.target}, local.range}); },
      [&](const ExternalReference& external) {
        const Defs defs = answers[external.lookup];
        if (defs.size() == 1) {
          postings.sites.push_back({DefinitionKey::of(defs.front()), external.range});
        } else {
          std::ranges::transform(defs, std::back_inserter(postings.ambiguous), DefinitionKey::of);
        }
      },
  };
  for (const ReferenceFact& reference : facts.references) std::visit(post, reference);
  return postings;
}

}  // namespace vlog_semantic::workspace
