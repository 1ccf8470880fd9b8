#include "tarvex_server/state/candidates.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::state {
namespace {

using vlog_semantic::workspace::analyzed_facts;
using vlog_semantic::workspace::WorkspaceIndex;

TEST(Query, ScoresSubsequencesByPlaceAndWordStarts) {
  struct Case {
    const char* query;
    const char* label;
    std::optional<Query::Score> score;
  };
  const std::vector<Case> cases = {
      {"ab", "AxB", Query::Score{9, 1}},      // 0 + 6 at the start; -3 for the gap + 6 for the capital after x
      {"fb", "foo_bar", Query::Score{3, 1}},  // 6; -9 for the gap + 6 after the underscore
      {"foo", "foo", Query::Score{22, 0}},
      {"FOO", "foobar", Query::Score{22, 0}},
      {"zz", "abc", std::nullopt},
      {"", "anything", Query::Score{0, 0}},
      {"ba", "ab", std::nullopt},
      // The window is the tightest that ends at the first possible end: the `a` at 4, not the one at 0.
      {"ab", "axxxa_b", Query::Score{-4 - 3 + 6, 1}},
      {"a1", "a1", Query::Score{6 + 8 + 6, 0}},  // a digit after a letter starts a word
  };
  for (const Case& test : cases)
    EXPECT_EQ(Query(test.query).score(test.label), test.score) << test.query << " " << test.label;
}

TEST(Query, MasksTellTheKindsOfCharacters) {
  EXPECT_EQ(candidates::mask_of(""), 0u);
  EXPECT_EQ(candidates::mask_of("aA"), 1u);
  EXPECT_EQ(candidates::mask_of("z9_$"), (1u << 25) | (1u << 26) | (1u << 27) | (1u << 28));
  EXPECT_EQ(candidates::mask_of("\xc3\xbc-"), 1u << 29);
}

WorkspaceIndex index_of(const std::vector<std::pair<const char*, const char*>>& files) {
  std::vector<vlog_semantic::workspace::FileFacts> records;
  for (const auto& [path, text] : files) records.push_back(analyzed_facts(base::Path(path), text).facts);
  return WorkspaceIndex(std::move(records));
}

TEST(Candidates, TablesOfUnitsAndMacros) {
  const WorkspaceIndex index = index_of({
      {"/p/a.sv", "`define FOO(a, b) a+b\n`define fob\nmodule Top; wire w; endmodule\n"},
      {"/p/b.sv", "`define FOO 1\n`define Fx()\nmodule top; endmodule\npackage pkg; parameter P = 1; endpackage\n"},
  });
  const Candidates store = Candidates::from_words(index, {});
  std::vector<std::string> units;
  for (const auto& unit : store.units()) units.push_back(unit.label + " " + unit.detail);
  EXPECT_EQ(units, (std::vector<std::string>{"P pkg::P", "pkg b.sv", "Top a.sv", "top b.sv"}));
  EXPECT_TRUE(store.has_module("Top"));
  EXPECT_TRUE(store.has_module("top"));
  EXPECT_FALSE(store.has_module("pkg"));

  std::vector<std::string> macros;
  for (const auto& macro : store.macros("FO")) macros.push_back(macro.detail);
  // The first definition in file order wins.
  EXPECT_EQ(macros, (std::vector<std::string>{"`define fob", "`define FOO(a, b)"}));
  EXPECT_EQ(store.macros("f").size(), 3u);
  EXPECT_EQ(store.macros("Fx")[0].detail, "`define Fx()");
  EXPECT_TRUE(store.macros("fooo").empty());
}

TEST(Candidates, WordsStayWhileAnyFileHasThem) {
  const WorkspaceIndex index;
  Candidates store = Candidates::from_words(index, {{base::Path("a"), {"clk", "data"}}, {base::Path("b"), {"clk"}}});
  EXPECT_EQ(store.words(), (std::vector<std::string>{"clk", "data"}));
  store.set_words(base::Path("b"), {"\\esc ", "Clk", "rst"});
  EXPECT_EQ(store.words(), (std::vector<std::string>{"Clk", "clk", "data", "rst"}));
  store.set_words(base::Path("a"), {});
  EXPECT_EQ(store.words(), (std::vector<std::string>{"Clk", "rst"}));
  ASSERT_EQ(store.word_masks().size(), 2u);
  EXPECT_EQ(store.word_masks()[1], candidates::mask_of("rst"));

  // Vanishing from one file and appearing in another at once keeps the word.
  store.absorb(index, {{base::Path("b"), {"x"}}, {base::Path("c"), {"rst"}}});
  EXPECT_EQ(store.words(), (std::vector<std::string>{"rst", "x"}));
}

// A file's words point at their counts, and the last file to drop a word erases its count: an image whose count of a
// word is not the number of files that have it would leave a file pointing at an erased count.
TEST(Candidates, AnImageWhoseCountsAreNotItsFilesIsRefused) {
  const WorkspaceIndex index;
  const Candidates store =
      Candidates::from_words(index, {{base::Path("a"), {"clk", "data"}}, {base::Path("b"), {"clk"}}});
  const std::string image = store.image();
  base::Pool three(3);
  for (base::Pool* pool : {static_cast<base::Pool*>(nullptr), &three}) {
    SCOPED_TRACE(pool ? "on a pool" : "alone");
    std::optional<Candidates> read = Candidates::from_image(image, pool);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image(), image);
    EXPECT_FALSE(Candidates::from_image(std::string_view(image).substr(0, image.size() - 1), pool));
    read->set_words(base::Path("a"), {});
    EXPECT_EQ(read->words(), std::vector<std::string>{"clk"});

    const std::string counted_twice("clk\x02\0\0\0", 7);
    const std::size_t at = image.find(counted_twice);
    ASSERT_NE(at, std::string::npos);
    for (const char count : {'\x01', '\x03'}) {
      std::string changed = image;
      changed[at + 3] = count;
      EXPECT_FALSE(Candidates::from_image(changed, pool)) << int(count);
    }
  }
}

TEST(Candidates, AnImageMadeInSharesIsTheImageMadeAlone) {
  const WorkspaceIndex index;
  const Candidates store = Candidates::from_words(index, {{base::Path("a"), {"clk", "data"}},
                                                          {base::Path("b"), {"clk"}},
                                                          {base::Path("c"), {}},
                                                          {base::Path("d"), {"rst", "data"}},
                                                          {base::Path("e"), {"x"}}});
  base::Pool pool(3);
  EXPECT_EQ(store.image(&pool), store.image());
}

// The end of a first scan makes the index's tables while a worker counts the words, and joins them afterwards.
TEST(Candidates, TablesJoinedToWordsCountedApartAreTheStoreMadeWhole) {
  const WorkspaceIndex index = index_of({
      {"/p/a.sv", "`define FOO 1\nmodule top; wire clk; endmodule\n"},
      {"/p/b.sv", "`define BAR(x) x\npackage pkg; parameter P = 1; endpackage\n"},
  });
  const std::map<base::Path, Candidates::Words> words = {{base::Path("/p/a.sv"), {"clk", "top", "Data"}},
                                                         {base::Path("/p/b.sv"), {"clk", "pkg", "\\esc "}}};
  Candidates whole = Candidates::from_words(index, words);
  Candidates joined;
  joined.take_index_tables(index);
  const std::string tables_image = joined.image_with_words({});
  Candidates counted = Candidates::of_words(words);
  const std::string words_image = counted.words_image();
  joined.take_words(std::move(counted));
  EXPECT_EQ(joined.image(), whole.image());
  EXPECT_EQ(tables_image + words_image, whole.image());
  EXPECT_EQ(joined.words(), whole.words());
  EXPECT_EQ(joined.word_masks(), whole.word_masks());
  EXPECT_EQ(joined.units().size(), whole.units().size());
  EXPECT_EQ(joined.all_macros().size(), 2u);
  // The files' words still point at the counts they were moved with.
  for (Candidates* store : {&whole, &joined}) {
    store->set_words(base::Path("/p/a.sv"), {});
    store->set_words(base::Path("/p/c.sv"), {"rst"});
  }
  EXPECT_EQ(joined.words(), (std::vector<std::string>{"clk", "pkg", "rst"}));
  EXPECT_EQ(joined.image(), whole.image());
}

// Enough names that a pool makes the unit table in shares: names of one spelling but for its case, a name both a
// module and a package's member, and a module declared in two files, whose one candidate is the first file's.
TEST(Candidates, TablesMadeOnAPoolAreTheTablesMadeAlone) {
  std::string first, second;
  for (int n = 0; n < 3000; ++n) {
    first += fmt::format("module m{0}; endmodule\nmodule M{0}x; endmodule\n`define D{0} {0}\n", n);
    if (n % 7 == 0) second += fmt::format("module m{0}; endmodule\n`define d{0}\n", n);
    if (n % 11 == 0) second += fmt::format("package p{0}; parameter m{0} = 1; endpackage\n", n);
  }
  const WorkspaceIndex index = index_of({{"/p/a.sv", first.c_str()}, {"/p/b.sv", second.c_str()}});
  Candidates alone;
  alone.take_index_tables(index);
  ASSERT_GT(alone.units().size(), 6000u);
  for (const std::size_t threads : {2u, 3u, 8u}) {
    base::Pool pool(threads);
    Candidates shared;
    shared.take_index_tables(index, &pool);
    EXPECT_EQ(shared.image(), alone.image()) << threads;
    EXPECT_EQ(shared.unit_masks(), alone.unit_masks()) << threads;
    EXPECT_EQ(shared.unit_names(), alone.unit_names()) << threads;
  }
}

TEST(Candidates, RefreshingNamesEqualsARebuild) {
  WorkspaceIndex index =
      index_of({{"/p/a.sv", "module alu; endmodule\n`define W 1\n"}, {"/p/b.sv", "module bus; endmodule\n"}});
  Candidates store = Candidates::from_words(index, {});
  index.update_facts(analyzed_facts(base::Path("/p/a.sv"), "interface alu2; endinterface\n`define W(x) x\n").facts);
  store.refresh_names(index, {"alu", "alu2"}, {"W"});
  const Candidates rebuilt = Candidates::from_words(index, {});
  EXPECT_EQ(store.units(), rebuilt.units());
  EXPECT_EQ(store.unit_names(), rebuilt.unit_names());
  EXPECT_EQ(store.all_macros(), rebuilt.all_macros());
  EXPECT_EQ(store.unit_masks(), rebuilt.unit_masks());
}

// A scan's publication: a new file that declares a name held already, and a held file that declares other names.
TEST(Candidates, AbsorbingAPublicationEqualsARebuild) {
  WorkspaceIndex index =
      index_of({{"/p/b.sv", "module bus; endmodule\n`define W 1\n"}, {"/p/c.sv", "module core; endmodule\n"}});
  Candidates store =
      Candidates::from_words(index, {{base::Path("/p/b.sv"), {"bus"}}, {base::Path("/p/c.sv"), {"core"}}});
  std::vector<vlog_semantic::workspace::FileFacts> published = {
      analyzed_facts(base::Path("/p/a.sv"), "module bus; endmodule\n`define W(x) x\n").facts,
      analyzed_facts(base::Path("/p/c.sv"), "interface core2; endinterface\n").facts,
  };
  candidates::NameDelta changed;
  changed.add(*index.facts_for(base::Path("/p/c.sv")));
  for (const auto& facts : published) changed.add(facts);
  index.absorb(std::move(published));
  store.absorb(index, {{base::Path("/p/a.sv"), {"bus", "x"}}, {base::Path("/p/c.sv"), {"core2"}}}, changed);

  const Candidates rebuilt = Candidates::from_words(
      index,
      {{base::Path("/p/a.sv"), {"bus", "x"}}, {base::Path("/p/b.sv"), {"bus"}}, {base::Path("/p/c.sv"), {"core2"}}});
  EXPECT_EQ(store.units(), rebuilt.units());
  EXPECT_EQ(store.unit_names(), rebuilt.unit_names());
  EXPECT_EQ(store.all_macros(), rebuilt.all_macros());
  EXPECT_EQ(store.unit_masks(), rebuilt.unit_masks());
  EXPECT_EQ(store.words(), rebuilt.words());
  ASSERT_EQ(store.macros("W").size(), 1u);
  EXPECT_EQ(store.macros("W")[0].detail, "`define W(x)");  // the first in path order, now a.sv's
}

}  // namespace
}  // namespace tarvex_server::state
