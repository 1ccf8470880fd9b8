#include "tarvex_project/index_cache.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "tarvex_project/cache_file.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project {
namespace {

using base::Path;
using vlog_semantic::workspace::FileFacts;

FileFacts facts_of(const std::string& path, std::string word = "w") {
  FileFacts facts;
  facts.path = Path(path);
  facts.words = {std::move(word)};
  return facts;
}

std::string line_of(const FileFacts& facts, std::string_view text) {
  return cache_file::format_line(base::fnv1a(text), *vlog_semantic::workspace::encode(facts)) + "\n";
}

class IndexCacheTest : public testing::Test {
 protected:
  IndexCacheTest() {
    for (const char* name : {"a.sv", "b.sv", "c.sv"}) dir_.write(name, "module m; endmodule\n");
  }

  std::string path(const std::string& name) const { return dir_.absolute(name); }
  Path cache_dir() const { return Path(dir_.absolute("cache")); }
  std::string stored() const { return dir_.read("cache/index-cache"); }
  void store(const std::string& bytes) const { dir_.write("cache/index-cache", bytes); }
  IndexCache load(IndexCache previous = {}) const { return IndexCache::load(cache_dir(), std::move(previous)); }

  std::string header() const { return cache_file::header() + "\n"; }

  support::TempDir dir_;
};

TEST_F(IndexCacheTest, AMissingFileIsCreatedByTheFirstRecord) {
  IndexCache cache = load();
  EXPECT_EQ(cache.statistics().opens, 1);
  EXPECT_FALSE(cache.load_counters().header_matched);
  EXPECT_EQ(cache.lookup(Path(path("a.sv")), "x"), std::nullopt);

  const FileFacts a = facts_of(path("a.sv"));
  cache.record(a, "text of a");
  EXPECT_EQ(stored(), header() + line_of(a, "text of a"));
  EXPECT_TRUE(cache.lookup(Path(path("a.sv")), "text of a"));
  EXPECT_EQ(cache.lookup(Path(path("a.sv")), "other text"), std::nullopt);
  EXPECT_EQ(cache.cached_facts(Path(path("a.sv")), "text of a"), a);

  // Recording for another path appends one line; the same record again writes nothing.
  const FileFacts b = facts_of(path("b.sv"));
  cache.record(b, "text of b");
  cache.record(b, "text of b");
  EXPECT_EQ(stored(), header() + line_of(a, "text of a") + line_of(b, "text of b"));
  EXPECT_EQ(cache.statistics().records, 2);
  EXPECT_EQ(cache.statistics().repeats, 1);
  EXPECT_EQ(cache.statistics().hits, 1);
}

// A load for a scope keeps the records of the files in it, whole and decodable once the file's bytes are let go, and
// the compaction after it leaves the others out of the file; with no list of folders it keeps every record. A line
// outside the scope is left out by its path alone, before its text and checksum are looked at: one whose checksum
// would refuse it counts as outside, not refused.
TEST_F(IndexCacheTest, ALoadForAScopeKeepsItsRecordsAndTheCompactionDropsTheRest) {
  dir_.write("kept/d.sv", "module d; endmodule\n");
  const FileFacts a = facts_of(path("a.sv"), "wa"), b = facts_of(path("b.sv"), "wb"),
                  d = facts_of(path("kept/d.sv"), "wd");
  std::string damaged = line_of(b, "text of b");
  damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == '0' ? '1' : '0';
  store(header() + line_of(a, "text of a") + damaged + line_of(d, "text of d"));
  EXPECT_TRUE(load().lookup(Path(path("a.sv")), "text of a"));
  EXPECT_EQ(load().load_counters().rejected, 1u) << "with every file in scope, the damaged line is refused";

  const index_cache::RecordScope scope{.folders = std::vector<Path>{Path(path("kept"))}};
  IndexCache cache = IndexCache::load(cache_dir(), IndexCache(), nullptr, std::nullopt, scope);
  EXPECT_EQ(cache.load_counters().outside, 2u);
  EXPECT_EQ(cache.load_counters().rejected, 0u);
  EXPECT_EQ(cache.lookup(Path(path("a.sv")), "text of a"), std::nullopt);
  EXPECT_EQ(cache.cached_facts(Path(path("kept/d.sv")), "text of d"), d);
  cache.compact();
  EXPECT_EQ(stored(), header() + line_of(d, "text of d"));
}

TEST_F(IndexCacheTest, TheHeaderIsWrittenIntoEmptyAndForeignFiles) {
  const FileFacts a = facts_of(path("a.sv"));
  const std::string foreign = "tarvex-index-cache\t2\t23\t0.66.0\n" + line_of(a, "old");
  for (const std::string& before : {std::string(), std::string("\n"), foreign}) {
    store(before);
    IndexCache cache = load();
    EXPECT_TRUE(cache.entries().empty());
    cache.record(a, "new");
    EXPECT_EQ(stored(), header() + line_of(a, "new")) << before;
  }
}

TEST_F(IndexCacheTest, ReadsLinesAndCountsWhatItRefused) {
  const FileFacts a = facts_of(path("a.sv"), "one");
  const FileFacts a_again = facts_of(path("a.sv"), "two");
  const FileFacts b = facts_of(path("b.sv"));
  std::string damaged = line_of(b, "b");
  damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == '0' ? '1' : '0';
  // A header with CR LF still matches.
  store(cache_file::header() + "\r\n" + line_of(a, "a1") + damaged + "garbage\n" + line_of(a_again, "a2"));
  IndexCache cache = load();
  const auto& counters = cache.load_counters();
  EXPECT_TRUE(counters.header_matched);
  EXPECT_EQ(counters.lines, 4);
  EXPECT_EQ(counters.entries, 1);
  EXPECT_EQ(counters.rejected, 2);
  EXPECT_EQ(counters.superseded, 1);
  EXPECT_FALSE(counters.sorted);
  EXPECT_EQ(cache.cached_facts(Path(path("a.sv")), "a2"), a_again);
  EXPECT_EQ(cache.cached_facts(Path(path("a.sv")), "a1"), std::nullopt);

  cache.compact();
  EXPECT_EQ(stored(), header() + line_of(a_again, "a2"));
  EXPECT_EQ(dir_.read("cache/.gitignore"), "*\n");
  EXPECT_EQ(cache.statistics().compactions, 1);
}

TEST_F(IndexCacheTest, CompactionSortsAndDropsVanishedFiles) {
  const FileFacts a = facts_of(path("a.sv"));
  const FileFacts b = facts_of(path("b.sv"));
  const FileFacts c = facts_of(path("c.sv"));
  store(header() + line_of(c, "c") + line_of(b, "b") + line_of(a, "a"));
  IndexCache cache = load();
  EXPECT_FALSE(cache.load_counters().sorted);
  EXPECT_EQ(cache.load_counters().entries, 3);
  cache.compact();
  EXPECT_EQ(stored(), header() + line_of(a, "a") + line_of(b, "b") + line_of(c, "c"));

  // Compact and current: nothing happens, until a cached file is gone.
  IndexCache again = load(std::move(cache));
  again.compact();
  EXPECT_EQ(again.statistics().compactions, 0);
  std::filesystem::remove(path("b.sv"));
  again.compact();
  EXPECT_EQ(again.statistics().compactions, 1);
  EXPECT_EQ(stored(), header() + line_of(a, "a") + line_of(c, "c"));
}

// Lookups come mostly in path order but not only: each finds its own path's record whatever came before it, also
// after a compaction dropped the entry that followed the last one found, and in a cache moved or loaded anew.
TEST_F(IndexCacheTest, EachLookupFindsItsOwnRecordInAnyOrder) {
  dir_.write("d.sv", "module m; endmodule\n");
  std::map<std::string, FileFacts> records;
  std::string lines = header();
  for (const char* name : {"a.sv", "b.sv", "c.sv", "d.sv"}) {
    records.emplace(name, facts_of(path(name), name));
    lines += line_of(records.at(name), name);
  }
  store(lines);
  const auto expect_takes = [&](IndexCache& cache, const std::vector<std::string>& order) {
    for (const std::string& name : order) {
      SCOPED_TRACE(name);
      const std::string text = name == "missing.sv" ? "" : name;
      const std::optional<FileFacts> found = cache.cached_facts(Path(path(name)), text);
      const auto record = records.find(name);
      EXPECT_EQ(found, record == records.end() ? std::nullopt : std::optional(record->second));
    }
  };
  IndexCache cache = load();
  expect_takes(cache, {"a.sv", "b.sv", "c.sv", "d.sv", "b.sv", "b.sv", "d.sv", "a.sv", "missing.sv", "c.sv"});
  expect_takes(cache, {"b.sv"});
  // The entry after the one found last goes.
  std::filesystem::remove(path("c.sv"));
  records.erase("c.sv");
  cache.compact();
  expect_takes(cache, {"c.sv", "d.sv", "a.sv", "b.sv", "c.sv", "d.sv"});
  expect_takes(cache, {"a.sv"});
  IndexCache moved = std::move(cache);
  expect_takes(moved, {"b.sv", "d.sv", "a.sv"});
  expect_takes(moved, {"a.sv"});
  IndexCache again = load(std::move(moved));
  expect_takes(again, {"b.sv", "a.sv", "d.sv", "c.sv"});
}

// A fresh file that records filled in path order is compact already and stays as it is; any other history still
// ends in one sorted line per existing path, written anew.
TEST_F(IndexCacheTest, CompactionRewritesOnlyWhatIsNotCompactAlready) {
  const FileFacts a = facts_of(path("a.sv")), b = facts_of(path("b.sv")), c = facts_of(path("c.sv"));
  const FileFacts b_again = facts_of(path("b.sv"), "again");
  struct Case {
    const char* what;
    std::vector<const FileFacts*> recorded;
    std::function<void()> before_compaction;
    std::string compacted;
    bool kept;
  };
  const std::string sorted = header() + line_of(a, "w") + line_of(b, "w") + line_of(c, "w");
  const Case cases[] = {
      {"in path order", {&a, &b, &c}, [] {}, sorted, true},
      {"out of order", {&c, &a, &b}, [] {}, sorted, false},
      {"a path twice",
       {&a, &b, &c, &b_again},
       [] {},
       header() + line_of(a, "w") + line_of(b_again, "w") + line_of(c, "w"),
       false},
      {"a file gone",
       {&a, &b, &c},
       [&] { std::filesystem::remove(path("b.sv")); },
       header() + line_of(a, "w") + line_of(c, "w"),
       false},
      {"another writer", {&a, &b, &c}, [&] { store(stored() + "appended by another server\n"); }, sorted, false},
  };
  for (const Case& each : cases) {
    std::filesystem::remove_all(dir_.absolute("cache"));
    for (const char* name : {"a.sv", "b.sv", "c.sv"}) dir_.write(name, "module m; endmodule\n");
    IndexCache cache = load();
    for (const FileFacts* facts : each.recorded) cache.record(*facts, "w");
    each.before_compaction();
    const std::filesystem::path file = dir_.absolute("cache/index-cache"), link = dir_.absolute("cache/link");
    std::filesystem::create_hard_link(file, link);
    cache.compact();
    EXPECT_EQ(stored(), each.compacted) << each.what;
    EXPECT_EQ(std::filesystem::equivalent(file, link), each.kept) << each.what;
    EXPECT_EQ(cache.statistics().compactions, 1) << each.what;
    // Either way the file is known compact and current.
    IndexCache again = load(std::move(cache));
    EXPECT_EQ(again.statistics().opens, 0) << each.what;
    again.compact();
    EXPECT_EQ(again.statistics().compactions, 0) << each.what;
  }
}

// With the paths looked at on a pool, during the compaction or ahead of it, a compaction keeps the entries, writes
// the file and counts what one thread does: a file found compact but for a few vanished files, and one that is
// rewritten for another reason as well.
TEST_F(IndexCacheTest, CompactionOnAPoolKeepsWhatOneThreadKeeps) {
  constexpr int Files = 100;
  std::vector<FileFacts> all;
  for (int file = 0; file < Files; ++file) all.push_back(facts_of(path(fmt::format("f{:03}.sv", file))));
  // The first, some inside, the whole of one share of the looks and the very last.
  const auto vanishes = [](int file) { return file == 0 || file % 7 == 3 || (file >= 32 && file < 64) || file == 99; };
  std::string kept = header();
  for (int file = 0; file < Files; ++file) {
    if (!vanishes(file)) kept += line_of(all[file], "w");
  }
  std::string sorted = header(), reversed = header();
  for (const FileFacts& facts : all) sorted += line_of(facts, "w");
  for (auto facts = all.rbegin(); facts != all.rend(); ++facts) reversed += line_of(*facts, "w");
  for (const auto& [before, ahead] :
       {std::pair{&sorted, false}, {&reversed, false}, {&sorted, true}, {&reversed, true}}) {
    for (const std::size_t threads : {0, 1, 3, 8}) {
      const std::string what = fmt::format("{} at {} threads{}", before == &sorted ? "sorted" : "reversed", threads,
                                           ahead ? ", looked at ahead" : "");
      std::optional<base::Pool> pool;
      if (threads != 0) pool.emplace(threads);
      base::Pool* on = pool ? &*pool : nullptr;
      const auto compact = [&](IndexCache& cache) {
        if (ahead) {
          cache.compact(cache.look_at_paths(on), on);
        } else {
          cache.compact(on);
        }
      };
      for (int file = 0; file < Files; ++file) dir_.write(fmt::format("f{:03}.sv", file), "module m; endmodule\n");
      store(*before);
      IndexCache whole = load();
      compact(whole);
      EXPECT_EQ(whole.statistics().compactions, before == &sorted ? 0 : 1) << what;
      EXPECT_EQ(stored(), sorted) << what;

      for (int file = 0; file < Files; ++file) {
        if (vanishes(file)) std::filesystem::remove(path(fmt::format("f{:03}.sv", file)));
      }
      store(*before);
      IndexCache cache = load();
      compact(cache);
      EXPECT_EQ(stored(), kept) << what;
      EXPECT_EQ(cache.statistics().compactions, 1) << what;
      EXPECT_EQ(cache.statistics().store_before_bytes, before->size()) << what;
      EXPECT_EQ(cache.statistics().store_after_bytes, kept.size()) << what;
      EXPECT_EQ(cache.entries().size(), Files - 44) << what;
      EXPECT_EQ(cache.load_counters().entries, Files - 44) << what;
      EXPECT_TRUE(cache.lookup(Path(path("f001.sv")), "w")) << what;
      EXPECT_EQ(cache.lookup(Path(path("f003.sv")), "w"), std::nullopt) << what;
      // What it wrote is compact and current.
      IndexCache again = load(std::move(cache));
      compact(again);
      EXPECT_EQ(again.statistics().compactions, 0) << what;
    }
  }
}

// Looks at the paths that were taken before a record are taken again: the new entry is kept and a vanished one
// dropped.
TEST_F(IndexCacheTest, LooksTakenBeforeARecordAreTakenAgain) {
  const FileFacts a = facts_of(path("a.sv")), b = facts_of(path("b.sv")), c = facts_of(path("c.sv"));
  store(header() + line_of(a, "w") + line_of(c, "w"));
  IndexCache cache = load();
  IndexCache::Looks looks = cache.look_at_paths();
  std::filesystem::remove(path("c.sv"));
  cache.record(b, "w");
  cache.compact(std::move(looks));
  EXPECT_EQ(stored(), header() + line_of(a, "w") + line_of(b, "w"));
  EXPECT_EQ(cache.statistics().compactions, 1);
}

TEST_F(IndexCacheTest, ACompactionLargerThanItsBufferIsWrittenWhole) {
  const std::string long_word(700 << 10, 'w');
  const FileFacts a = facts_of(path("a.sv"), long_word), b = facts_of(path("b.sv"), long_word),
                  c = facts_of(path("c.sv"), long_word);
  IndexCache cache = load();
  for (const FileFacts* facts : {&c, &b, &a}) cache.record(*facts, "w");
  cache.compact();
  EXPECT_EQ(stored(), header() + line_of(a, "w") + line_of(b, "w") + line_of(c, "w"));
  EXPECT_EQ(load(std::move(cache)).statistics().opens, 0);
}

TEST_F(IndexCacheTest, ALoadReusesTheMapWhileNobodyWroteToTheFile) {
  const FileFacts a = facts_of(path("a.sv"));
  store(header() + line_of(a, "a"));
  IndexCache first = load();
  IndexCache second = load(std::move(first));
  EXPECT_EQ(second.statistics().opens, 0);
  EXPECT_TRUE(second.lookup(Path(path("a.sv")), "a"));

  // Another server appended a line: the size shows it.
  const FileFacts b = facts_of(path("b.sv"));
  store(header() + line_of(a, "a") + line_of(b, "b"));
  IndexCache third = load(std::move(second));
  EXPECT_EQ(third.statistics().opens, 1);
  EXPECT_TRUE(third.lookup(Path(path("b.sv")), "b"));

  // A record clears the stamp, so the next load reads the file again.
  third.record(facts_of(path("c.sv")), "c");
  IndexCache fourth = load(std::move(third));
  EXPECT_EQ(fourth.statistics().opens, 1);
  EXPECT_EQ(fourth.entries().size(), 3);
}

TEST_F(IndexCacheTest, ALoadTakesTheBytesReadAheadOnlyWhileTheFileIsAsTheyWereRead) {
  const FileFacts a = facts_of(path("a.sv"));
  const FileFacts b = facts_of(path("b.sv"));
  store(header() + line_of(a, "a"));
  // What was read ahead stands for the file: entries other than the file's show that they were taken.
  const auto ahead_of = [&](const Path& directory) {
    IndexCache::ReadAhead ahead = IndexCache::read_ahead(directory);
    const std::size_t lines = stored().empty() ? 0 : 1;
    EXPECT_EQ(ahead.entries.map.size(), lines);
    EXPECT_EQ(ahead.entries.counters.lines, lines);
    dir_.write("other/index-cache", header() + line_of(b, "b"));
    ahead.entries = IndexCache::read_ahead(Path(dir_.absolute("other"))).entries;
    return ahead;
  };
  const auto load_with = [&](std::optional<IndexCache::ReadAhead> ahead) {
    return IndexCache::load(cache_dir(), {}, nullptr, std::move(ahead));
  };

  IndexCache taken = load_with(ahead_of(cache_dir()));
  EXPECT_TRUE(taken.lookup(Path(path("b.sv")), "b"));
  EXPECT_EQ(taken.lookup(Path(path("a.sv")), "a"), std::nullopt);

  const struct {
    std::string_view name;
    std::function<std::optional<IndexCache::ReadAhead>()> ahead;
  } passed_over[] = {
      {"the file was written since",
       [&] {
         auto ahead = ahead_of(cache_dir());
         store(header() + line_of(a, "a") + line_of(facts_of(path("c.sv")), "c"));
         return ahead;
       }},
      {"the file was made since",
       [&] {
         std::filesystem::remove(dir_.absolute("cache/index-cache"));
         auto ahead = ahead_of(cache_dir());
         store(header() + line_of(a, "a"));
         return ahead;
       }},
      {"of another directory",
       [&] {
         dir_.write("other/index-cache", stored());
         return ahead_of(Path(dir_.absolute("other")));
       }},
      {"none", [] { return std::nullopt; }},
  };
  for (const auto& [name, ahead] : passed_over) {
    store(header() + line_of(a, "a"));
    std::optional<IndexCache::ReadAhead> given = ahead();
    const std::string file = stored();
    IndexCache cache = load_with(std::move(given));
    EXPECT_TRUE(cache.lookup(Path(path("a.sv")), "a")) << name;
    EXPECT_EQ(cache.lookup(Path(path("b.sv")), "b"), std::nullopt) << name;
    EXPECT_EQ(cache.load_counters().lines, file == header() + line_of(a, "a") ? 1u : 2u) << name;
  }
}

TEST_F(IndexCacheTest, ADisabledCacheOnlyCounts) {
  IndexCache cache = IndexCache::load(std::nullopt, load());
  EXPECT_FALSE(cache.enabled());
  cache.record(facts_of(path("a.sv")), "a");
  EXPECT_EQ(cache.cached_facts(Path(path("a.sv")), "a"), std::nullopt);
  cache.compact();
  EXPECT_EQ(cache.statistics().records, 0);
  EXPECT_EQ(cache.statistics().misses, 1);
  EXPECT_EQ(cache.statistics().compactions, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.absolute("cache")));
}

TEST_F(IndexCacheTest, ALineThatCannotBeWrittenIsStillKept) {
  dir_.write("cache", "a file where the directory should be");
  IndexCache cache = load();
  const FileFacts a = facts_of(path("a.sv"));
  cache.record(a, "a");
  EXPECT_EQ(cache.cached_facts(Path(path("a.sv")), "a"), a);
  EXPECT_EQ(cache.statistics().records, 1);
}

TEST_F(IndexCacheTest, APathThatIsNotUtf8IsNotRecorded) {
  IndexCache cache = load();
  cache.record(facts_of(path("caf\xE9.sv")), "x");
  EXPECT_TRUE(cache.entries().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.absolute("cache/index-cache")));
}

TEST_F(IndexCacheTest, AnExistingIgnoreFileIsKept) {
  dir_.write("cache/.gitignore", "mine\n");
  IndexCache cache = load();
  cache.record(facts_of(path("a.sv")), "a");
  cache.compact();
  EXPECT_EQ(dir_.read("cache/.gitignore"), "mine\n");
}

}  // namespace
}  // namespace tarvex_project
