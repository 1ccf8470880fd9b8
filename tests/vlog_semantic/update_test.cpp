// An index that is changed file by file must answer as one that is built afresh from the same files.
#include <map>
#include <memory>
#include <random>
#include <string>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/pool.hpp"
#include "tests/vlog_semantic/project.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace {

using namespace vlog_semantic::workspace;

// Small files whose names meet each other's: units, packages that re-export each other, classes that extend each
// other, instances, hierarchical paths and macros.
class Sources {
 public:
  explicit Sources(unsigned seed) : random_(seed) {}

  std::string path() { return fmt::format("rtl/f{}.sv", draw(7)); }

  std::string text() {
    std::string text;
    for (int count = 1 + draw(2); count > 0; --count) text += part() + "\n";
    return text;
  }

 private:
  int draw(int count) { return std::uniform_int_distribution(0, count - 1)(random_); }

  std::string_view pick(std::initializer_list<std::string_view> names) { return names.begin()[draw(names.size())]; }

  std::string part() {
    const std::string_view unit = pick({"m0", "m1", "m2", "top"}), other = pick({"m0", "m1", "m2", "ghost"});
    const std::string_view package = pick({"p0", "p1"}), source = pick({"p0", "p1", "p2"});
    const std::string_view cls = pick({"c0", "c1"}), base = pick({"c0", "c1", "c2", "p0::c0"});
    switch (draw(7)) {
      case 0:
        return fmt::format(
            "module {}(input logic a, output logic b); {} u(.a(a), .b()); wire s = u.s; task t; endtask endmodule",
            unit, other);
      case 1:
        return fmt::format(
            "package {}; import {}::*; export {}::*; localparam int a = 1; typedef struct packed {{ logic s; }} t; "
            "class c0; int k; endclass endpackage",
            package, source, source);
      case 2:
        return fmt::format("class {} extends {}; int a; function void f(); b = a + k; endfunction endclass", cls, base);
      case 3:
        return fmt::format(
            "module {}; import {}::*; t v; wire w = v.s ^ a; {} obj; initial obj.f(); initial top.u.s = 0; "
            "initial u.t(); endmodule",
            unit, package, cls);
      case 4:
        return fmt::format("`define {} {}", pick({"W", "D"}), draw(9));
      case 5:
        return fmt::format("interface {}; logic s; modport mp(input s); endinterface", unit);
      default:
        return fmt::format("module top; {} u(); wire x = u.s; endmodule", other);
    }
  }

  std::mt19937 random_;
};

FileFacts facts_of(const std::string& path, const std::string& text) {
  return analyzed_facts(base::Path(path), text).facts;
}

std::string afresh(const std::map<std::string, FileFacts>& files) {
  std::vector<FileFacts> records;
  for (const auto& [path, facts] : files) records.push_back(facts);
  return project::answers(WorkspaceIndex(std::move(records)));
}

// What the index resolved, read back with the same records, must answer as an index built afresh: an image written
// after the index was changed file by file is as good as one written by a fresh build.
void expect_resolution_reads_back(const WorkspaceIndex& index, const std::map<std::string, FileFacts>& files) {
  const std::optional<std::string> resolution = index.resolution();
  if (index.live_count() != index.path_count()) {
    EXPECT_EQ(resolution, std::nullopt) << "an index with dead records";
    return;
  }
  ASSERT_TRUE(resolution);
  std::vector<FileFacts> records;
  for (const auto& [path, facts] : files) records.push_back(facts);
  std::optional<WorkspaceIndex> read = WorkspaceIndex::with_resolution(records, *resolution);
  ASSERT_TRUE(read);
  EXPECT_EQ(project::answers(*read), afresh(files));
  std::vector<FileFacts> again;
  for (const auto& [path, facts] : files) again.push_back(facts);
  EXPECT_TRUE(read->tables() == WorkspaceIndex(std::move(again)).tables()) << "the tables as a fresh build has them";
  // Read back with the records as a cache holds them, each decoded only when a query reads it.
  std::vector<std::shared_ptr<const HeldFacts>> held;
  for (const auto& [path, facts] : files) held.push_back(HeldFacts::of_record(facts.path, *encode(facts)));
  std::optional<WorkspaceIndex> lazy = WorkspaceIndex::with_resolution(held, *resolution);
  ASSERT_TRUE(lazy);
  EXPECT_EQ(project::answers(*lazy), afresh(files));
  // Its tables read side by side, as the servers read them.
  base::Pool pool(3);
  std::vector<FileFacts> side_by_side;
  for (const auto& [path, facts] : files) side_by_side.push_back(facts);
  std::optional<WorkspaceIndex> pooled = WorkspaceIndex::with_resolution(side_by_side, *resolution, &pool);
  ASSERT_TRUE(pooled);
  EXPECT_TRUE(pooled->tables() == read->tables());
  EXPECT_EQ(project::answers(*pooled), afresh(files));
}

// The resolution with a byte added at the end of its first table's piece, whose length says so: the whole is framed
// as it should be, but the table is not.
std::string with_a_table_too_long(std::string resolution) {
  constexpr std::size_t FirstPiece = 4 + 8;
  std::uint32_t length = 0;
  for (std::size_t at = 0; at < 4; ++at)
    length |= std::uint32_t{static_cast<unsigned char>(resolution[FirstPiece + at])} << (8 * at);
  resolution.insert(FirstPiece + 4 + length, 1, '\0');
  ++length;
  for (std::size_t at = 0; at < 4; ++at) resolution[FirstPiece + at] = static_cast<char>(length >> (8 * at));
  return resolution;
}

TEST(Update, AnIndexChangedFileByFileAnswersAsOneBuiltAfresh) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    Sources sources(seed);
    std::mt19937 steps(seed);
    std::map<std::string, FileFacts> files;
    WorkspaceIndex index;
    // Changed alike, and then changed further in a copy, which must leave it as it was.
    WorkspaceIndex lookups = WorkspaceIndex::for_lookups({});
    for (int step = 0; step < 60; ++step) {
      std::string done;
      switch (std::uniform_int_distribution(0, 5)(steps)) {
        case 0: {
          const std::string path = sources.path();
          done = "withdraw " + path;
          index.withdraw(base::Path(path));
          lookups.withdraw(base::Path(path));
          files.erase(path);
          break;
        }
        case 1: {
          std::vector<FileFacts> batch;
          std::vector<base::Path> removed;
          // Without a removal the batch is folded in place, new paths among the held ones, unless it replaces most
          // of them.
          const std::string gone = steps() % 2 ? sources.path() : "";
          if (!gone.empty()) removed.emplace_back(gone);
          files.erase(gone);
          for (int count = std::uniform_int_distribution(0, 3)(steps); count >= 0; --count) {
            const std::string path = sources.path();
            batch.push_back(facts_of(path, sources.text()));
            files.insert_or_assign(path, batch.back());
          }
          done = fmt::format("absorb {} records, removing {}", batch.size(), gone);
          lookups.absorb(batch, removed);
          index.absorb(std::move(batch), removed);
          break;
        }
        default: {
          const std::string path = sources.path();
          FileFacts facts = facts_of(path, sources.text());
          done = "update " + path;
          files.insert_or_assign(path, facts);
          lookups.update_facts(facts);
          index.update_facts(std::move(facts));
        }
      }
      ASSERT_EQ(project::answers(index), afresh(files)) << "seed " << seed << ", step " << step << ": " << done;
      expect_resolution_reads_back(index, files);
      const WorkspaceIndex copy = index;
      ASSERT_EQ(project::answers(copy), project::answers(index));
      ASSERT_EQ(project::lookups(lookups), project::lookups(index)) << "seed " << seed << ", step " << step;
      const std::string held = project::lookups(lookups);
      WorkspaceIndex changed = lookups;
      changed.update_facts(facts_of("rtl/f0.sv", sources.text()));
      changed.update_facts(facts_of("rtl/new.sv", sources.text()));
      ASSERT_EQ(project::lookups(lookups), held) << "seed " << seed << ", step " << step;
      EXPECT_TRUE(lookups.postings().sites().empty());
      // A lookups-only copy of the full index: the same lookups, and its changes stay its own.
      const std::string answers = project::answers(index);
      WorkspaceIndex trial = index.lookups_copy();
      ASSERT_EQ(project::lookups(trial), project::lookups(index)) << "seed " << seed << ", step " << step;
      trial.update_facts(facts_of("rtl/f0.sv", sources.text()));
      trial.update_facts(facts_of("rtl/new.sv", sources.text()));
      ASSERT_EQ(project::answers(index), answers) << "seed " << seed << ", step " << step;
      EXPECT_TRUE(trial.postings().sites().empty());
      // A layer over the full index answers as the copy does, for the keys of both; a key that only the index
      // under it holds included, and the index under it stays as it was.
      std::vector<FileFacts> replacing;
      for (const base::Path& held : index.paths()) {
        if (steps() % 3 == 0) replacing.push_back(facts_of(held.bytes(), sources.text()));
      }
      WorkspaceIndex expected = index.lookups_copy();
      for (const FileFacts& facts : replacing) expected.update_facts(facts);
      const WorkspaceIndex layer = WorkspaceIndex::layered(index, replacing);
      for (const WorkspaceIndex* keys : {&expected, &index}) {
        ASSERT_EQ(project::queried(layer, *keys), project::queried(expected, *keys))
            << "seed " << seed << ", step " << step << ", " << replacing.size() << " replaced";
      }
      ASSERT_EQ(project::answers(index), answers) << "seed " << seed << ", step " << step;
    }
  }
}

}  // namespace

namespace {

// Replacing a file's entries in place must leave the tables exactly as taking them out and putting the new ones in
// would: each list in file order and then in digest order, and no key or owner left without entries.
TEST(Update, ReplacingAFilesEntriesEqualsRemovingAndInsertingThem) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    Sources sources(seed);
    std::vector<std::string> texts;
    std::vector<FileFacts> held;
    NameTables tables;
    for (std::uint32_t file = 0; file < 6; ++file) {
      texts.push_back(sources.text());
      held.push_back(facts_of(fmt::format("rtl/f{}.sv", file), texts.back()));
      tables.append(FileId{file}, held.back());
    }
    for (int step = 0; step < 40; ++step) {
      const std::uint32_t file = step % 6;
      // Every other step keeps the file's keys and counts and moves only where its declarations stand.
      texts[file] = step % 2 ? "\n" + texts[file] : sources.text();
      FileFacts after = facts_of(held[file].path.bytes(), texts[file]);
      NameTables expected = tables;
      expected.remove(FileId{file}, held[file]);
      expected.insert(FileId{file}, after);
      tables.replace(FileId{file}, held[file], after);
      ASSERT_TRUE(tables == expected) << "seed " << seed << ", step " << step;
      held[file] = std::move(after);
    }
  }
}

TEST(Update, KeepsFileIdsForKnownPathsAndSkipsEqualDigests) {
  WorkspaceIndex index({facts_of("a.sv", "module a; endmodule"), facts_of("b.sv", "module b; a u(); endmodule"),
                        facts_of("c.sv", "module c; endmodule")});
  const std::optional<FileId> b = index.file_id("b.sv");
  const std::optional<FileId> c = index.file_id("c.sv");
  EXPECT_FALSE(index.update_facts(facts_of("a.sv", "module a; endmodule")));
  EXPECT_TRUE(index.update_facts(facts_of("a.sv", "\nmodule a; endmodule")));
  EXPECT_EQ(index.file_id("b.sv"), b);
  index.withdraw("a.sv");
  EXPECT_EQ(index.file_id("a.sv"), std::nullopt);
  EXPECT_EQ(index.facts_for("a.sv"), nullptr);
  EXPECT_EQ(index.file_id("c.sv"), c);
  EXPECT_THAT(index.units("a"), testing::IsEmpty());
  // The reference of b.sv waits for a new declaration of `a`.
  EXPECT_TRUE(index.update_facts(facts_of("a.sv", "module a; endmodule")));
  ASSERT_EQ(index.units("a").size(), 1u);
  EXPECT_EQ(index.references_to(index.units("a")[0]).size(), 1u);
}

}  // namespace

namespace {

TEST(Update, AHeldRecordIsDecodedWhenFirstRead) {
  const FileFacts facts = facts_of("a.sv", "module a; wire w; endmodule");
  const auto held = HeldFacts::of_record(facts.path, *encode(facts));
  EXPECT_EQ(held->path(), facts.path);
  EXPECT_EQ(held->facts(), facts);
  EXPECT_EQ(&held->facts(), &held->facts()) << "decoded once";
  EXPECT_EQ(HeldFacts::of(facts)->facts(), facts);
  // A record that does not decode, or decodes to another file's digest, breaks what its holder promised.
  EXPECT_THROW(HeldFacts::of_record(facts.path, "a.sv\tD")->facts(), std::logic_error);
  EXPECT_THROW(HeldFacts::of_record(base::Path("b.sv"), *encode(facts))->facts(), std::logic_error);
}

// The records of a cache file stay in the bytes that were read: each is decoded from its own view, and the bytes
// go once no record needs them.
TEST(Update, HeldRecordsShareTheBytesTheyWereReadFrom) {
  const FileFacts a = facts_of("a.sv", "module a; wire w; endmodule");
  const FileFacts b = facts_of("b.sv", "module b; a u(); endmodule");
  const std::string first = *encode(a);
  auto block = std::make_shared<const std::string>(first + '\n' + *encode(b));
  const std::weak_ptr<const std::string> watched = block;
  const auto held_a = HeldFacts::of_record(a.path, block, std::string_view(*block).substr(0, first.size()));
  const auto held_b = HeldFacts::of_record(b.path, block, std::string_view(*block).substr(first.size() + 1));
  block.reset();
  EXPECT_EQ(held_b->facts(), b);
  EXPECT_FALSE(watched.expired()) << "a.sv's record is not decoded yet";
  EXPECT_EQ(held_a->facts(), a);
  EXPECT_TRUE(watched.expired());
}

TEST(Update, AResolutionIsReadOnlyForRecordsInIndexOrderAndWhole) {
  const auto records = [] {
    return std::vector{facts_of("a.sv", "`define W 1\nmodule a; endmodule"),
                       facts_of("b.sv", "module b; a u(); endmodule")};
  };
  const std::string resolution = *WorkspaceIndex(records()).resolution();
  std::vector<FileFacts> reversed = records();
  std::ranges::reverse(reversed);
  std::vector<FileFacts> twice = records();
  twice[1] = twice[0];
  std::vector<FileFacts> fewer = records();
  fewer.pop_back();
  const struct {
    std::string_view name;
    std::vector<FileFacts> records;
    std::string resolution;
  } refused[] = {
      {"records out of order", reversed, resolution},
      {"one path twice", twice, resolution},
      {"fewer records than files", fewer, resolution},
      {"cut short", records(), resolution.substr(0, resolution.size() - 1)},
      {"a byte too many", records(), resolution + '\0'},
      {"a byte too many in a table", records(), with_a_table_too_long(resolution)},
      {"empty", records(), ""},
  };
  base::Pool pool(3);
  for (const auto& [name, given, bytes] : refused) {
    for (base::Pool* reading : {static_cast<base::Pool*>(nullptr), &pool}) {
      std::vector<FileFacts> held = given;
      EXPECT_EQ(WorkspaceIndex::with_resolution(held, bytes, reading), std::nullopt) << name;
      EXPECT_EQ(held, given) << name << ": the records are left as they were";
    }
  }
  std::vector<FileFacts> same = records();
  const std::optional<WorkspaceIndex> read = WorkspaceIndex::with_resolution(same, resolution);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->units("a").size(), 1u);
  EXPECT_EQ(read->references_to(read->units("a")[0]).size(), 1u);
  EXPECT_EQ(read->find_define("W").size(), 1u);
  EXPECT_EQ(WorkspaceIndex::for_lookups(records()).resolution(), std::nullopt);
  // The caller answers for the records; one that does not fit still reads nothing past its own macros.
  std::vector<FileFacts> undefined = records();
  undefined[0].defines.clear();
  const std::optional<WorkspaceIndex> unfit = WorkspaceIndex::with_resolution(undefined, resolution);
  ASSERT_TRUE(unfit);
  EXPECT_TRUE(unfit->find_define("W").empty());
}

}  // namespace

// A resolution's framing: the file count and reference count, then its pieces, each a length and its bytes.
struct Framed {
  std::string head;
  std::vector<std::string> pieces;

  static Framed of(std::string_view resolution) {
    Framed framed{.head = std::string(resolution.substr(0, 12))};
    for (std::size_t at = 12; at < resolution.size();) {
      std::uint32_t length = 0;
      for (std::size_t byte = 0; byte < 4; ++byte)
        length |= std::uint32_t{static_cast<unsigned char>(resolution[at + byte])} << (8 * byte);
      framed.pieces.emplace_back(resolution.substr(at + 4, length));
      at += 4 + length;
    }
    return framed;
  }

  std::string bytes() const {
    std::string bytes = head;
    for (const std::string& piece : pieces) {
      for (std::size_t byte = 0; byte < 4; ++byte) bytes += static_cast<char>(piece.size() >> (8 * byte));
      bytes += piece;
    }
    return bytes;
  }
};

// Enough owners of members, of both kinds, that each member table fills every one of its shares.
std::vector<FileFacts> many_owners() {
  std::vector<FileFacts> records;
  for (int file = 0; file < 12; ++file) {
    records.push_back(
        facts_of(fmt::format("rtl/u{:02}.sv", file),
                 fmt::format("module u{0}; wire w{0}; task t; endtask u{1} below(); wire s = below.w{1}; endmodule\n"
                             "class c{0}; int k{0}; function void f(); endfunction endclass",
                             file, (file + 1) % 12)));
  }
  return records;
}

TEST(Update, TablesInSharesReadAsOneWholeOnAnyThreads) {
  const std::string resolution = *WorkspaceIndex(many_owners()).resolution();
  const Framed framed = Framed::of(resolution);
  ASSERT_EQ(framed.pieces.size(), NameTables::Pieces + Postings::Pieces + 1);
  constexpr std::size_t Members = 1, HierMembers = Members + NameTables::Shares,
                        Owners = HierMembers + NameTables::Shares;
  constexpr std::size_t Sites = NameTables::Pieces;
  for (std::size_t share = Members; share < Owners + NameTables::Shares; ++share)
    EXPECT_FALSE(framed.pieces[share].empty()) << "share " << share;
  for (std::size_t share = Sites; share < Sites + Postings::SiteShares; ++share)
    EXPECT_FALSE(framed.pieces[share].empty()) << "share " << share;
  ASSERT_EQ(framed.bytes(), resolution);

  const NameTables fresh = WorkspaceIndex(many_owners()).tables();
  for (const std::size_t threads : {0u, 1u, 2u, 3u, 8u}) {
    std::optional<base::Pool> pool;
    if (threads > 0) pool.emplace(threads);
    std::vector<FileFacts> records = many_owners();
    const std::optional<WorkspaceIndex> read =
        WorkspaceIndex::with_resolution(records, resolution, pool ? &*pool : nullptr);
    ASSERT_TRUE(read) << threads << " threads";
    EXPECT_TRUE(read->tables() == fresh) << threads << " threads";
    EXPECT_EQ(read->resolution(), resolution) << threads << " threads: written again as it was read";
  }

  const auto changed = [&](auto change) {
    Framed copy = framed;
    change(copy.pieces);
    return copy.bytes();
  };
  const struct {
    std::string_view name;
    std::string resolution;
  } refused[] = {
      {"an owner in two shares",
       changed([](auto& pieces) { pieces[Members + 2] = pieces[Members + 1] + pieces[Members + 2]; })},
      {"an owner in two shares of the hierarchical members",
       changed([](auto& pieces) { pieces[HierMembers + 3] += pieces[HierMembers]; })},
      {"a share cut short", changed([](auto& pieces) { pieces[Members + 1].pop_back(); })},
      {"a share with a byte too many", changed([](auto& pieces) { pieces[HierMembers + 2] += '\0'; })},
      {"a member name in two shares of the owners",
       changed([](auto& pieces) { pieces[Owners + 1] = pieces[Owners] + pieces[Owners + 1]; })},
      {"a definition in two shares of the sites",
       changed([](auto& pieces) { pieces[Sites + 3] = pieces[Sites + 2] + pieces[Sites + 3]; })},
      {"a share of the sites cut short", changed([](auto& pieces) { pieces[Sites + 1].pop_back(); })},
  };
  base::Pool pool(3);
  for (const auto& [name, bytes] : refused) {
    for (base::Pool* reading : {static_cast<base::Pool*>(nullptr), &pool}) {
      std::vector<FileFacts> records = many_owners();
      EXPECT_EQ(WorkspaceIndex::with_resolution(records, bytes, reading), std::nullopt) << name;
    }
  }
}

// The project of many owners, and for each seed one of ten random files.
std::vector<std::vector<FileFacts>> owners_and_random_projects(std::initializer_list<unsigned> seeds) {
  std::vector<std::vector<FileFacts>> projects{many_owners()};
  for (const unsigned seed : seeds) {
    Sources sources(seed);
    std::map<std::string, FileFacts> files;
    for (int file = 0; file < 10; ++file) {
      const std::string path = sources.path();
      files.insert_or_assign(path, facts_of(path, sources.text()));
    }
    projects.emplace_back();
    for (auto& [path, facts] : files) projects.back().push_back(std::move(facts));
  }
  return projects;
}

// A pool fills the tables side by side, the members and the owners of members each in shares of their keys,
// resolves the files side by side and writes the pieces of their resolution side by side: on any number of threads
// it must make what one thread makes.
TEST(Update, AnIndexBuiltOnAPoolIsTheIndexBuiltAlone) {
  const std::vector<std::vector<FileFacts>> projects = owners_and_random_projects({1u, 2u, 3u, 4u, 5u});
  for (std::size_t project = 0; project < projects.size(); ++project) {
    const WorkspaceIndex alone(projects[project]);
    ASSERT_TRUE(alone.resolution());
    for (const std::size_t threads : {2u, 3u, 8u}) {
      base::Pool pool(threads);
      const WorkspaceIndex pooled(projects[project], &pool);
      EXPECT_TRUE(pooled.tables() == alone.tables()) << "project " << project << " on " << threads << " threads";
      EXPECT_EQ(pooled.resolution(), alone.resolution()) << "project " << project << " on " << threads << " threads";
      EXPECT_EQ(alone.resolution(&pool), alone.resolution()) << "written side by side on " << threads << " threads";
    }
  }
}

// The tables' reader of an absorb runs beside the resolving of references: it is called once, and the tables it
// reads are those the absorb leaves, so resolving writes none of them; the index is the one built alone. Both ways
// of absorbing: files joining an empty index in place, and a rebuild that drops a removed file.
TEST(Update, TheTablesReaderOfAnAbsorbSeesTheTablesItLeaves) {
  const std::vector<std::vector<FileFacts>> projects = owners_and_random_projects({6u, 7u, 8u});
  const std::string gone = "rtl/gone.sv";
  for (std::size_t project = 0; project < projects.size(); ++project) {
    const WorkspaceIndex alone(projects[project]);
    for (const std::size_t threads : {0u, 1u, 3u, 8u}) {
      std::optional<base::Pool> pool;
      if (threads != 0) pool.emplace(threads);
      for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(fmt::format("project {} on {} threads, {}", project, threads, rebuild ? "rebuilt" : "in place"));
        WorkspaceIndex index;
        std::vector<base::Path> removed;
        if (rebuild) {
          std::vector<FileFacts> before = projects[project];
          before.push_back(facts_of(gone, "module gone; endmodule"));
          index.absorb(std::move(before));
          removed.emplace_back(gone);
        }
        int calls = 0;
        std::optional<NameTables> seen;
        std::size_t seen_records = 0;
        index.absorb(projects[project], removed, pool ? &*pool : nullptr, [&](const WorkspaceIndex& built) {
          ++calls;
          seen = built.tables();
          seen_records = built.live_records().size();
        });
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(*seen == index.tables()) << "the tables as resolving left them";
        EXPECT_EQ(seen_records, projects[project].size());
        EXPECT_EQ(index.resolution(), alone.resolution());
      }
    }
  }
}
