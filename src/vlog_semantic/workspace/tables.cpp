#include "vlog_semantic/workspace/tables.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vlog_semantic::workspace {
namespace {

Def def_of(FileId file, const Decl& decl) {
  Def def{file, decl.kind, decl.name_range, decl.range, decl.second_range, decl.lines, decl.type_name};
  def.interface_unknown = decl.interface_unknown;
  return def;
}

NameMap<NameTable<Def>>& member_table(NameTables& tables, const Decl& member) {
  return member.hierarchical ? tables.hier_members : tables.members;
}

// The tables fall into parts that no entry of a file joins together: the units, both member tables, the owners,
// and the rest.
enum class Part : std::uint8_t { Units, Members, Owners, Rest };
constexpr std::size_t PartCount = 4;

// The first two bytes of a key, the second 0 when there is none. Keys are ordered byte by byte, so the keys whose
// leads fall in a run of leads are a run of keys.
using Lead = std::uint16_t;
constexpr std::size_t Leads = std::size_t{1} << 16;

Lead lead_of(std::string_view key) {
  const auto byte = [&](std::size_t at) -> unsigned {
    return at < key.size() ? static_cast<unsigned char>(key[at]) : 0;
  };
  return static_cast<Lead>(byte(0) << 8 | byte(1));
}

// The keys whose leads are in [first, end).
struct KeyRun {
  std::size_t first = 0;
  std::size_t end = Leads;

  bool holds(std::string_view key) const {
    const Lead lead = lead_of(key);
    return first <= lead && lead < end;
  }
};

// Calls `visit(table, key, make_entry)` for each entry that a file contributes, or only for those of one part, and
// of the members and owners only for those whose key (the owner's and the member's name) is in `run`.
template <class Visit>
void for_each_entry(NameTables& tables, FileId file, const FileFacts& facts, const Visit& visit,
                    std::optional<Part> only = std::nullopt, KeyRun run = {}) {
  const auto wanted = [&](Part part) { return !only || *only == part; };
  if (wanted(Part::Units)) {
    for (const Decl& unit : facts.units) {
      visit(tables.units, unit.name, [&] { return def_of(file, unit); });
    }
  }
  // The members of one owner stand together, so its table is looked up once for them all.
  const MemberFact* previous = nullptr;
  NameTable<Def>* owned = nullptr;
  for (const MemberFact& member : facts.members) {
    const Decl& decl = member.decl;
    if (wanted(Part::Members) && run.holds(member.owner)) {
      if (!previous || previous->owner != member.owner || previous->decl.hierarchical != decl.hierarchical) {
        owned = &slot(member_table(tables, decl), member.owner);
      }
      previous = &member;
      visit(*owned, decl.name, [&] { return def_of(file, decl); });
    }
    if (wanted(Part::Owners) && run.holds(decl.name)) {
      visit(tables.owners, decl.name, [&] { return NameEntry{file, member.owner}; });
    }
  }
  if (!wanted(Part::Rest)) return;
  for (const InstantiationFact& fact : facts.instantiations) {
    visit(tables.instantiations, fact.module, [&] { return InstantiationEdge{fact.site, file}; });
  }
  for (const InheritanceFact& fact : facts.inheritance) {
    visit(tables.inheritance, last_segment(fact.base), [&] { return InheritanceEdge{fact.derived, file}; });
    visit(tables.bases, fact.derived.name, [&] { return NameEntry{file, fact.base}; });
  }
  for (const ReexportFact& fact : facts.reexports) {
    visit(tables.reexports, fact.package, [&] { return InFile<Reexport>{fact.reexport, file}; });
  }
  for (std::uint32_t index = 0; index < facts.defines.size(); ++index) {
    if (facts.defines[index].kind != vlog_parser::DefineKind::Define) continue;
    visit(tables.defines, facts.defines[index].name, [&] { return DefineEntry{file, index}; });
  }
}

// The list holds the earlier files, the later files and then `file`; or it is in order already.
template <class Entry>
void move_into_place(std::vector<Entry>& list, FileId file) {
  const auto later = std::ranges::partition_point(list, [&](const Entry& entry) { return entry.file < file; });
  if (later->file == file) return;
  const auto own = std::partition_point(later, list.end(), [&](const Entry& entry) { return entry.file > file; });
  std::rotate(later, own, list.end());
}

template <class Entry>
auto own_entries(std::vector<Entry>& list, FileId file) {
  return std::ranges::equal_range(list, file, {}, &Entry::file);
}

template <class Entry>
void erase_entries(NameTable<Entry>& table, std::string_view key, FileId file) {
  const auto found = table.find(key);
  if (found == table.end()) return;
  std::vector<Entry>& list = found->second;
  const auto own = own_entries(list, file);
  list.erase(own.begin(), own.end());
  if (list.empty()) table.erase(found);
}

// Cuts the leads into `shares` runs, each holding about as many of the `counts` (of entries by lead) as the next.
std::vector<KeyRun> runs_of(std::span<const std::uint32_t> counts, std::size_t shares) {
  std::uint64_t total = 0;
  for (const std::uint32_t count : counts) total += count;
  std::vector<KeyRun> runs(shares);
  std::uint64_t seen = 0;
  std::size_t lead = 0;
  for (std::size_t share = 0; share + 1 < shares; ++share) {
    runs[share].first = lead;
    while (lead < Leads && seen * shares < total * (share + 1)) seen += counts[lead++];
    runs[share].end = lead;
  }
  runs.back() = {.first = lead, .end = Leads};
  return runs;
}

constexpr auto append_entry = [](auto& table, std::string_view key, const auto& make_entry) {
  slot(table, key).push_back(make_entry());
};

}  // namespace

void NameTables::append(FileId file, const FileFacts& facts) { for_each_entry(*this, file, facts, append_entry); }

// The parts are filled side by side, each with all the files in their order, as `append` fills each list. Into
// empty tables the two largest, the members by owner and the owners by member name, are filled in shares of their
// keys, each into tables of its own, and the shares then follow each other in key order.
void NameTables::append_all(FileId first, std::span<const FileFacts* const> files, base::Pool* pool) {
  const auto file_at = [&](std::size_t at) { return static_cast<FileId>(std::to_underlying(first) + at); };
  if (!pool || pool->threads() == 1 || files.size() < 2) {
    for (std::size_t at = 0; at < files.size(); ++at) append(file_at(at), *files[at]);
    return;
  }
  const auto fill = [&](NameTables& tables, Part part, KeyRun run) {
    for (std::size_t at = 0; at < files.size(); ++at)
      for_each_entry(tables, file_at(at), *files[at], append_entry, part, run);
  };
  if (!members.empty() || !hier_members.empty() || !owners.empty()) {
    pool->for_each(PartCount, [&](std::size_t part) { fill(*this, static_cast<Part>(part), {}); });
    return;
  }

  std::vector<std::uint32_t> by_owner(Leads), by_name(Leads);
  for (const FileFacts* facts : files) {
    for (const MemberFact& member : facts->members) {
      ++by_owner[lead_of(member.owner)];
      ++by_name[lead_of(member.decl.name)];
    }
  }
  const std::size_t shares = pool->threads();
  const std::vector<KeyRun> owner_runs = runs_of(by_owner, shares), name_runs = runs_of(by_name, shares);
  std::vector<NameTables> member_shares(shares), owner_shares(shares);
  // Each task fills tables that no other one touches: the units and the rest these, each share its own.
  pool->for_each(2 + 2 * shares, [&](std::size_t task) {
    if (task == 0) return fill(*this, Part::Units, {});
    if (task == 1) return fill(*this, Part::Rest, {});
    const std::size_t share = (task - 2) / 2;
    if (task % 2 == 0) return fill(member_shares[share], Part::Members, owner_runs[share]);
    fill(owner_shares[share], Part::Owners, name_runs[share]);
  });
  for (std::size_t share = 0; share < shares; ++share) {
    const bool apart = append_share(members, member_shares[share].members) &&
                       append_share(hier_members, member_shares[share].hier_members) &&
                       append_share(owners, owner_shares[share].owners);
    if (!apart) throw std::logic_error("two shares of a table hold one key");
  }
}

// Inserting the entries one by one would be quadratic for two netlists that use the same cell.
void NameTables::insert(FileId file, const FileFacts& facts) {
  append(file, facts);
  for_each_entry(*this, file, facts,
                 [&](auto& table, std::string_view key, const auto&) { move_into_place(slot(table, key), file); });
}

void NameTables::remove(FileId file, const FileFacts& facts) {
  for_each_entry(*this, file, facts,
                 [&](auto& table, std::string_view key, const auto&) { erase_entries(table, key, file); });
  for (const auto& [owner, decl] : facts.members) {
    auto& table = member_table(*this, decl);
    if (const auto found = table.find(owner); found != table.end() && found->second.empty()) table.erase(found);
  }
}

// An edited file mostly keeps its share of each list and changes only what the entries say: those are overwritten
// where they stand. Removing and inserting would move every later entry of a list that nearly every file joins, as
// `owners` of `clk`, for each edited file. Only a list whose share grows or shrinks is spliced.
void NameTables::replace(FileId file, const FileFacts& before, const FileFacts& after) {
  struct Share {
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t written = 0;
    bool erased = false;
    bool spliced() const { return before != after; }
  };
  std::map<const void*, Share> shares;  // by list
  for_each_entry(*this, file, before,
                 [&](auto& table, std::string_view key, const auto&) { ++shares[&slot(table, key)].before; });
  for_each_entry(*this, file, after,
                 [&](auto& table, std::string_view key, const auto&) { ++shares[&slot(table, key)].after; });
  for_each_entry(*this, file, before, [&](auto& table, std::string_view key, const auto&) {
    auto& list = slot(table, key);
    Share& share = shares.at(&list);
    if (!share.spliced() || share.erased) return;
    const auto own = own_entries(list, file);
    list.erase(own.begin(), own.end());
    share.erased = true;
  });
  for_each_entry(*this, file, after, [&](auto& table, std::string_view key, const auto& make_entry) {
    auto& list = slot(table, key);
    Share& share = shares.at(&list);
    if (share.spliced()) {
      list.push_back(make_entry());
    } else {
      own_entries(list, file).begin()[share.written++] = make_entry();
    }
  });
  for_each_entry(*this, file, after, [&](auto& table, std::string_view key, const auto&) {
    auto& list = slot(table, key);
    if (shares.at(&list).spliced()) move_into_place(list, file);
  });
  // The lists and owners that the file alone held go with it.
  for_each_entry(*this, file, before, [&](auto& table, std::string_view key, const auto&) {
    if (const auto found = table.find(key); found != table.end() && found->second.empty()) table.erase(found);
  });
  for (const auto& [owner, decl] : before.members) {
    auto& table = member_table(*this, decl);
    if (const auto found = table.find(owner); found != table.end() && found->second.empty()) table.erase(found);
  }
}

void NameTables::note_keys(const FileFacts& facts) {
  for_each_entry(*this, FileId{}, facts, [](auto& table, std::string_view key, const auto&) { slot(table, key); });
}

void NameTables::renumber(std::span<const FileId> moved_to) {
  const auto in = [&](auto& table) {
    for (auto& [key, list] : table) {
      for (auto& entry : list) entry.file = moved_to[std::to_underlying(entry.file)];
    }
  };
  in(units);
  for (auto& [owner, table] : members) in(table);
  for (auto& [owner, table] : hier_members) in(table);
  in(owners);
  in(instantiations);
  in(inheritance);
  in(bases);
  in(reexports);
  in(defines);
}

}  // namespace vlog_semantic::workspace
