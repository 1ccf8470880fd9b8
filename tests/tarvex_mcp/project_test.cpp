#include "tarvex_mcp/project/project.hpp"

#include <filesystem>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_mcp/tools/hierarchy.hpp"
#include "tarvex_project/cache_file.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_project/store.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_mcp::project {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The paths of the indexed files, relative to the roots.
std::vector<std::string> indexed(const Project& project) {
  std::vector<std::string> shown;
  for (const auto& [path, stamp] : project.stamps) shown.push_back(project.relative(path));
  return shown;
}

std::vector<std::string> units(const Project& project, std::string_view name) {
  std::vector<std::string> found;
  for (const auto& def : project.index.units(name)) found.push_back(project.relative(*project.index.path_of(def.file)));
  return found;
}

Options options_for(const support::TempDir& dir, std::vector<std::string> roots = {""}) {
  Options options;
  for (const std::string& root : roots) options.roots.push_back(*base::os::canonical(base::Path(dir.absolute(root))));
  return options;
}

// The records of an index cache file and their checksums, in the file's order.
struct CachedRecords {
  std::vector<std::uint64_t> checksums;
  std::vector<vlog_semantic::workspace::FileFacts> records;
};

CachedRecords records_in(const std::string& lines) {
  CachedRecords cached;
  for (const std::string_view line : tarvex_project::cache_file::file_lines(lines)) {
    if (const auto parsed = tarvex_project::cache_file::parse_line(line)) {
      cached.checksums.push_back(parsed->checksum);
      cached.records.push_back(*vlog_semantic::workspace::decode(parsed->record));
    }
  }
  return cached;
}

// Two files, `b` naming `a`, loaded once with their index cache saved in `cache/`.
struct SavedPair {
  support::TempDir dir{
      {{".git/HEAD", ""}, {"a.sv", "module a; endmodule\n"}, {"b.sv", "module b; a u(); endmodule\n"}}};
  Options options = options_for(dir);

  SavedPair() {
    options.index_cache = base::Path(dir.absolute("cache"));
    std::string log;
    EXPECT_TRUE(Project::load(options, log).save_cache());
  }
};

// The resolution of the pair's records with `b` naming nothing, for an image that a load can be seen to take.
std::string resolution_as_if_b_named_nothing(std::vector<vlog_semantic::workspace::FileFacts> records) {
  records[1] = vlog_semantic::workspace::analyzed_facts(records[1].path, "module b; endmodule\n").facts;
  return *vlog_semantic::workspace::WorkspaceIndex(records).resolution();
}

// The references to the one module `a` that a fresh load finds; 99 when it does not find exactly one `a`.
std::size_t references_to_a(const Options& options) {
  std::string ignored;
  const Project project = Project::load(options, ignored);
  const auto defs = project.index.units("a");
  return defs.size() == 1 ? project.index.references_to(defs[0]).size() : 99;
}

// Sets a file's modification time well in the past, so that the project may trust its metadata.
void age(const support::TempDir& dir, const std::string& path) {
  fs::last_write_time(dir.absolute(path), fs::file_time_type::clock::now() - std::chrono::seconds(60));
}

TEST(Discovery, WalksTheRootsWithinTheirBounds) {
  const support::TempDir outside({{"far.sv", "module far; endmodule\n"}});
  const support::TempDir dir({{".git/HEAD", ""},
                              {"rtl/a.sv", "module a; endmodule\n"},
                              {"rtl/big.sv", std::string(files::MaxFileSize + 1, ' ')},
                              {"rtl/edge.sv", std::string(files::MaxFileSize, ' ')},
                              {"rtl/notes.txt", "module n; endmodule\n"},
                              {"gen/skip.sv", "module skip; endmodule\n"},
                              {".gitignore", "gen/\n"},
                              {"bad.sv", "module \xff; endmodule\n"}});
  dir.link("rtl/far.sv", outside.absolute("far.sv"));
  // A link to a directory outside leads nowhere; links to a file or a directory inside name files listed already.
  dir.link("away", outside.absolute(""));
  dir.link("rtl/alias.sv", dir.absolute("rtl/a.sv"));
  dir.link("mirror", dir.absolute("rtl"));
  // Links up the tree are not walked at all, or the load would read the machine.
  dir.link("slash", "/");
  dir.link("rtl/up", "../..");
  std::string log;
  // The second root lies inside the first: its files are listed once.
  const Project project = Project::load(options_for(dir, {"", "rtl"}), log);
  EXPECT_THAT(indexed(project), ElementsAre("rtl/a.sv", "rtl/edge.sv"));
  ASSERT_EQ(project.unreadable.size(), 1u);
  EXPECT_EQ(project.relative(project.unreadable[0].path), "bad.sv");
  EXPECT_EQ(project.unreadable[0].message, "not UTF-8 text");
  ASSERT_EQ(project.files.large.size(), 1u);
  EXPECT_EQ(project.relative(project.files.large[0]), "rtl/big.sv");
  EXPECT_THAT(log, testing::MatchesRegex("tarvex-mcp: indexed 2 files in [0-9]+ ms\n"));
}

TEST(Discovery, AFilelistNamesWhatIsIndexed) {
  const support::TempDir outside({{"far.sv", "module far; endmodule\n"}});
  const support::TempDir dir({{".git/HEAD", ""},
                              {"a.sv", "module a; endmodule\n"},
                              {"b.sv", "module b; endmodule\n"},
                              {"files.f", "b.sv\n" + outside.absolute("far.sv") + "\nmissing.sv\n"}});
  Options options = options_for(dir);
  options.filelist = base::Path(dir.absolute("files.f"));
  std::string log;
  const Project listed = Project::load(options, log);
  std::vector<std::string> listed_files;
  for (const base::Path& path : listed.files.files) listed_files.push_back(listed.relative(path));
  EXPECT_THAT(listed_files, ElementsAre("b.sv", outside.absolute("far.sv")));
  EXPECT_EQ(listed.stamps.size(), 2u);
  // One that cannot be read indexes nothing and says why, rather than answering for the whole root.
  options.filelist = base::Path(dir.absolute("nowhere.f"));
  options.index_cache = base::Path(dir.absolute("cache"));
  const Project unlisted = Project::load(options, log);
  EXPECT_THAT(indexed(unlisted), ElementsAre());
  EXPECT_EQ(unlisted.files.filelist_problem, "cannot read the filelist " + dir.absolute("nowhere.f") +
                                                 ": No such file or directory; tarvex-mcp indexes no file without it.");
  // Nor does it empty the cache a run that read its filelist wrote.
  EXPECT_FALSE(unlisted.save_cache());
}

TEST(Resolve, PathsStayInsideTheRoots) {
  const support::TempDir outside({{"x.sv", ""}, {"d/y.sv", ""}});
  const support::TempDir dir({{"one/a.sv", ""}, {"two/b.sv", ""}, {"two/one/a.sv", ""}, {"one2/c.sv", ""}});
  dir.link("one/out.sv", outside.absolute("x.sv"));
  dir.link("one/outdir", outside.absolute("d"));
  dir.link("one/in.sv", dir.absolute("one/a.sv"));
  const Options options = options_for(dir, {"one", "two"});
  const auto resolved = [&](std::string text) {
    const base::Result<base::Path> path = Project::resolve({.roots = options.roots}, text);
    return path ? relative(options.roots, *path) : path.error();
  };
  EXPECT_EQ(resolved("a.sv"), "a.sv");
  EXPECT_EQ(resolved("b.sv"), "b.sv");
  EXPECT_EQ(resolved("in.sv"), "a.sv");
  EXPECT_EQ(resolved(dir.absolute("two/b.sv")), "b.sv");
  // Outside the roots the answer is the same whether the path exists or not: through `..`, through a link, or
  // absolute.
  const std::string outside_text = "resolves outside every root; tarvex-mcp only reads inside its roots.";
  for (const std::string& text : std::vector<std::string>{
           "../one2/c.sv", "../one2/none.sv", "../none/none.sv", "out.sv", "outdir/y.sv", "outdir/none.sv",
           "outdir/none/../y.sv", "outdir/../none.sv", dir.absolute("one/../one2/c.sv"),
           dir.absolute("one/../one2/none.sv"), dir.absolute("one2/c.sv"), dir.absolute("none/x.sv"),
           outside.absolute("x.sv"), outside.absolute("none.sv"), "/none-at-all/x.sv"}) {
    EXPECT_EQ(resolved(text), "`" + text + "` " + outside_text) << text;
  }
  for (const std::string& text :
       std::vector<std::string>{"none.sv", "none/none.sv", "../two/none.sv", dir.absolute("one/none.sv")}) {
    EXPECT_EQ(resolved(text), "`" + text + "` does not exist under any root.") << text;
  }
  EXPECT_EQ(resolved(std::string("a.sv\0x", 6)), "`" + std::string("a.sv\0x", 6) + "` does not exist under any root.");
  EXPECT_EQ(resolved("one"), "`one` is not a file.");
  EXPECT_EQ(Project::resolve_existing({.roots = options.roots}, "one").has_value(), true);
  EXPECT_EQ(relative(options.roots, options.roots[0]), "");
}

TEST(Refresh, SeesEditsDeletionsAndNewFiles) {
  const support::TempDir dir({{".git/HEAD", ""}, {"a.sv", "module a; endmodule\n"}, {"b.sv", "module b; endmodule\n"}});
  age(dir, "a.sv");
  age(dir, "b.sv");
  std::string log;
  Project project = Project::load(options_for(dir), log);
  EXPECT_EQ(project.refresh(false).debug(), "Refresh { changed: 0, added: 0, removed: 0, walked: false }");

  // Given back its size and modification time, as `cp -p` or `touch -r` leave it: its status change time tells,
  // and so does another file put in its place with the same size and times.
  const auto time = fs::last_write_time(dir.absolute("a.sv"));
  dir.write("a.sv", "module z; endmodule\n");
  fs::last_write_time(dir.absolute("a.sv"), time);
  EXPECT_EQ(project.refresh(false).debug(), "Refresh { changed: 1, added: 0, removed: 0, walked: false }");
  EXPECT_THAT(units(project, "z"), ElementsAre("a.sv"));
  EXPECT_THAT(units(project, "a"), IsEmpty());
  dir.write("a.sv.new", "module x; endmodule\n");
  fs::last_write_time(dir.absolute("a.sv.new"), time);
  fs::rename(dir.absolute("a.sv.new"), dir.absolute("a.sv"));
  EXPECT_EQ(project.refresh(false).debug(), "Refresh { changed: 1, added: 0, removed: 0, walked: false }");
  EXPECT_THAT(units(project, "x"), ElementsAre("a.sv"));

  dir.write("a.sv", "module y; endmodule\n");  // a fresh modification time
  EXPECT_EQ(project.refresh(false).debug(), "Refresh { changed: 1, added: 0, removed: 0, walked: false }");
  EXPECT_THAT(units(project, "y"), ElementsAre("a.sv"));
  EXPECT_THAT(units(project, "a"), IsEmpty());
  // Read less than 3 s after its modification, it is read again, but nothing changed.
  EXPECT_EQ(project.refresh(false).changed, 0u);

  fs::remove(dir.absolute("b.sv"));
  dir.write("c.sv", "module c; endmodule\n");
  EXPECT_EQ(project.refresh(false).debug(), "Refresh { changed: 0, added: 1, removed: 1, walked: true }");
  EXPECT_THAT(indexed(project), ElementsAre("a.sv", "c.sv"));
  EXPECT_THAT(units(project, "c"), ElementsAre("c.sv"));
  EXPECT_THAT(units(project, "b"), IsEmpty());
}

TEST(Refresh, AFileEditedAndIgnoredLeavesTheIndex) {
  const support::TempDir dir(
      {{".git/HEAD", ""}, {"gen.sv", "module gen; endmodule\n"}, {"top.sv", "module top; endmodule\n"}});
  std::string log;
  Project project = Project::load(options_for(dir), log);
  dir.write("gen.sv", "module gen2; endmodule\n");
  dir.write(".gitignore", "gen.sv\n");
  const Refresh refresh = project.refresh(true);
  EXPECT_EQ(refresh.removed, 1u);
  EXPECT_THAT(indexed(project), ElementsAre("top.sv"));
  EXPECT_THAT(units(project, "gen2"), IsEmpty());
  EXPECT_THAT(units(project, "gen"), IsEmpty());
  EXPECT_EQ(project.refresh(true).removed, 0u);
}

TEST(Stamp, ClockSteppedBack) {
  const files::Now now = files::Now::take();
  const files::Stamp stamp{.read_wall = now.wall, .read_at = now.instant};
  EXPECT_FALSE(stamp.clock_stepped_back(now));
  EXPECT_FALSE(stamp.clock_stepped_back({now.wall - 1'000'000, now.instant}));
  EXPECT_TRUE(stamp.clock_stepped_back({now.wall - 1'000'001, now.instant}));
  EXPECT_TRUE(stamp.clock_stepped_back({now.wall, now.instant + std::chrono::seconds(1)}));
  EXPECT_FALSE(stamp.clock_stepped_back({now.wall + 10'000'000, now.instant + std::chrono::seconds(1)}));
  EXPECT_TRUE((files::Stamp{.read_wall = std::numeric_limits<files::Ticks>::max(), .read_at = now.instant})
                  .clock_stepped_back({0, now.instant + std::chrono::seconds(1)}));
}

// Only a file that spells `endprogram` can hold a program, wherever the word stands.
TEST(Stamp, NotesWhetherTheTextSpellsEndprogram) {
  const std::pair<std::string_view, bool> cases[] = {
      {"program p;\nendprogram", true},
      {"endprogram", true},
      {"module m; endmodule // eendprogramm\n", true},
      {"module m; endmodule // endprogra\n", false},
      {"module m; endmodule // end program endprogrAm\n", false},
      {"", false},
  };
  const support::TempDir dir({{"a.sv", ""}});
  for (const auto& [text, spelled] : cases) {
    dir.write("a.sv", std::string(text));
    const base::Result<files::Source> source = files::read_source(base::Path(dir.absolute("a.sv")));
    ASSERT_TRUE(source) << text;
    EXPECT_EQ(source->stamp.endprogram, spelled) << text;
  }
}

// Two files read together give what each gives read alone, whatever their lengths, and when either cannot be read.
TEST(Stamp, TwoFilesReadTogetherAreEachAsReadAlone) {
  const std::optional<std::string> texts[] = {
      "", "m", "module\n", "module a; endmodule\n", std::string(37, 'x') + " endprogram", "\xff\n", std::nullopt};
  const support::TempDir dir({{"a.sv", ""}, {"b.sv", ""}});
  const base::Path a(dir.absolute("a.sv"));
  const base::Path b(dir.absolute("b.sv"));
  const auto same = [](const base::Result<files::Source>& together, const base::Result<files::Source>& alone) {
    ASSERT_EQ(together.has_value(), alone.has_value());
    if (!alone) {
      EXPECT_EQ(together.error(), alone.error());
      return;
    }
    EXPECT_EQ(together->text, alone->text);
    EXPECT_EQ(together->stamp.hash, alone->stamp.hash);
    EXPECT_EQ(together->stamp.size, alone->stamp.size);
    EXPECT_EQ(together->stamp.endprogram, alone->stamp.endprogram);
  };
  for (const std::optional<std::string>& first : texts) {
    for (const std::optional<std::string>& second : texts) {
      SCOPED_TRACE(fmt::format("{:?} and {:?}", first.value_or("(none)"), second.value_or("(none)")));
      for (const auto& [name, text] : {std::pair{"a.sv", &first}, {"b.sv", &second}}) {
        fs::remove(dir.absolute(name));
        if (*text) dir.write(name, **text);
      }
      const auto [one, other] = files::read_sources(a, b);
      same(one, files::read_source(a));
      same(other, files::read_source(b));
    }
  }
}

TEST(Analyses, SharedWhileTheContentIsTheSame) {
  support::TempDir dir({{"a.sv", "module a;\nendmodule\n"}});
  std::string log;
  Project project = Project::load(options_for(dir), log);
  const base::Path a = project.stamps.begin()->first;
  const auto first = *project.analysis(a);
  EXPECT_EQ(first, *project.analysis(a));
  dir.write("a.sv", "module b;\nendmodule\n");
  const auto second = *project.analysis(a);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->text, "module a;\nendmodule\n");
  EXPECT_EQ(project.analyses.size(), 1u);

  std::vector<base::Path> paths;
  for (int i = 0; i < 17; ++i) {
    dir.write(fmt::format("f{}.sv", i), fmt::format("module f{}; endmodule\n", i));
    paths.push_back(base::Path(dir.absolute(fmt::format("f{}.sv", i))));
  }
  const auto f0 = *project.analysis(paths[0]);
  for (std::size_t i = 1; i < paths.size(); ++i) static_cast<void>(project.analysis(paths[i]));
  EXPECT_EQ(project.analyses.size(), 16u);
  EXPECT_NE(*project.analysis(paths[0]), f0);

  dir.write("bad.sv", "x \xff");
  EXPECT_EQ(project.analysis(base::Path(dir.absolute("bad.sv"))).error(), "cannot read `bad.sv`: not UTF-8 text");

  const auto unlexed = analysis::Analysis::of("module a; \"open\n");
  EXPECT_TRUE(unlexed->tokens.tokens.empty());
  EXPECT_EQ(unlexed->errors.size(), 1u);
  const auto lines = analysis::Analysis::of("ab\ncd\n");
  EXPECT_EQ(lines->line_span(0, 3), std::pair(1u, 1u));
  EXPECT_EQ(lines->line_span(3, 3), std::pair(2u, 2u));
  EXPECT_EQ(lines->line_span(1, 5), std::pair(1u, 2u));
  EXPECT_EQ(analysis::Analysis::slice("a\u00e9b", 0, 2), "");
  EXPECT_EQ(analysis::Analysis::slice("a\u00e9b", 1, 3), "\u00e9");
  EXPECT_EQ(analysis::Analysis::slice("ab", 2, 1), "");
  EXPECT_EQ(analysis::Analysis::slice("ab", 0, 3), "");
}

TEST(KnownFacts, OnlyForTheIndexedText) {
  const support::TempDir dir({{"a.sv", "module a; endmodule\n"}});
  std::string log;
  Project project = Project::load(options_for(dir), log);
  const base::Path a = project.stamps.begin()->first;
  const std::optional<vlog_semantic::workspace::FileFacts> facts = project.facts_for(a, "module a; endmodule\n");
  ASSERT_TRUE(facts);
  EXPECT_EQ(*facts, *project.index.facts_for(a));
  EXPECT_FALSE(project.facts_for(a, "module b; endmodule\n"));
  EXPECT_FALSE(project.facts_for(base::Path(dir.absolute("b.sv")), ""));

  // What one call analysed stands in for a scope's analysis of that very text only, and once.
  CallFacts call(project);
  const std::string text = "module a;\n  wire w;\nendmodule\n";
  call.keep(a, *analysis::Analysis::of(text));
  EXPECT_FALSE(call.model_for(a, "module a;\n  wire v;\nendmodule\n"));
  EXPECT_FALSE(call.model_for(base::Path(dir.absolute("b.sv")), text));
  EXPECT_FALSE(call.lines_of(a, "module a; endmodule\n"));
  const std::optional<vlog_semantic::Semantics> model = call.model_for(a, text);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->symbols.size(), 2u);
  EXPECT_FALSE(call.model_for(a, text));
  ASSERT_TRUE(call.lines_of(a, text));
  EXPECT_THAT(call.lines_of(a, text)->line_starts(), ElementsAre(0u, 10u, 20u, 30u));
  EXPECT_EQ(call.facts_for(a, "module a; endmodule\n"), facts);
  EXPECT_EQ(call.held_index(), &project.index);
}

TEST(Cache, ASecondLoadTakesTheRecordsOfTheFirst) {
  const support::TempDir dir({{".git/HEAD", ""}, {"a.sv", "module a; endmodule\n"}, {"b.sv", "module b; endmodule\n"}});
  Options options = options_for(dir);
  options.index_cache = base::Path(dir.absolute("cache"));
  std::string log;
  const Project first = Project::load(options, log);
  EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 0 from its own)\n"));
  const auto saved = first.save_cache();
  ASSERT_TRUE(saved && *saved) << (saved && !*saved ? saved->error() : "");
  EXPECT_EQ((*saved)->records, 2u);
  EXPECT_EQ(dir.read("cache/.gitignore"), "*\n");

  // A damaged line costs only its file's analysis, and the answers stay the same.
  std::string text = dir.read("cache/index-cache-mcp");
  const std::size_t second_line = text.find('\n') + 1;
  text[text.find('\t', second_line) + 3] ^= 1;
  dir.write("cache/index-cache-mcp", text);
  log.clear();
  const Project second = Project::load(options, log);
  EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 1 from its own)\n"));
  EXPECT_THAT(units(second, "a"), ElementsAre("a.sv"));
  EXPECT_THAT(units(second, "b"), ElementsAre("b.sv"));

  // The editor's file wins over the own one for the same content; another version's file is ignored whole.
  fs::copy_file(dir.absolute("cache/index-cache-mcp"), dir.absolute("cache/index-cache"));
  log.clear();
  static_cast<void>(Project::load(options, log));
  EXPECT_THAT(log, HasSubstr(" (1 from the editor's cache, 0 from its own)\n"));
  std::string foreign = dir.read("cache/index-cache");
  foreign.replace(foreign.find("0.67.0"), 6, "0.66.0");
  dir.write("cache/index-cache", foreign);
  log.clear();
  static_cast<void>(Project::load(options, log));
  EXPECT_THAT(log, HasSubstr("tarvex-mcp: ignoring the index cache " + dir.absolute("cache/index-cache") +
                             ": not written by tarvex 0.67.0\n"));
  EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 1 from its own)\n"));
}

// A FIFO, a device or a directory in the place of any cache file would hold the load in an open or read for ever.
// Each is read as missing, said once; the own files are written by renaming over them, never into them.
TEST(Cache, ACacheFileThatIsNoRegularFileIsReadAsMissing) {
  const std::pair<std::string, std::function<void(const std::string&)>> kinds[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"device", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
      {"directory", [](const std::string& path) { fs::create_directory(path); }},
  };
  for (const std::string name : {"index-cache-mcp", "index-cache", "index-image-mcp", "index-image"}) {
    for (const auto& [kind, make] : kinds) {
      SCOPED_TRACE(name + " as a " + kind);
      SavedPair pair;
      const std::string place = pair.dir.absolute("cache/" + name);
      fs::remove(place);
      make(place);
      std::string log;
      const Project project = Project::load(pair.options, log);
      const std::string note = "tarvex-mcp: " + place + " is not a regular file; the index cache is read without it\n";
      EXPECT_EQ(log.find(note), log.rfind(note)) << log;
      EXPECT_THAT(log, HasSubstr(note));
      EXPECT_THAT(units(project, "a"), ElementsAre("a.sv"));
      EXPECT_EQ(references_to_a(pair.options), 1u);
      const auto saved = project.save_cache();
      EXPECT_TRUE(!saved || *saved || kind == "directory");
    }
  }
}

// The own file is rewritten only when it would change, also when the editor's lines of the same content win.
TEST(Cache, BesideTheEditorsTheOwnFileIsKeptWhileItHoldsEveryRecord) {
  const support::TempDir dir({{".git/HEAD", ""}, {"a.sv", "module a; endmodule\n"}, {"b.sv", "module b; endmodule\n"}});
  Options options = options_for(dir);
  options.index_cache = base::Path(dir.absolute("cache"));
  std::string log;
  const auto first = Project::load(options, log).save_cache();
  ASSERT_TRUE(first && *first);
  fs::copy_file(dir.absolute("cache/index-cache-mcp"), dir.absolute("cache/index-cache"));
  const std::string own = dir.read("cache/index-cache-mcp");

  log.clear();
  const Project both = Project::load(options, log);
  EXPECT_THAT(log, HasSubstr(" (2 from the editor's cache, 0 from its own)\n"));
  EXPECT_FALSE(both.save_cache());

  // The own file lacks a line that the editor's has.
  dir.write("cache/index-cache-mcp", own.substr(0, own.rfind('\n', own.size() - 2) + 1));
  log.clear();
  const auto refilled = Project::load(options, log).save_cache();
  ASSERT_TRUE(refilled && *refilled);
  EXPECT_EQ(dir.read("cache/index-cache-mcp"), own);

  // A changed file's record is in neither.
  dir.write("b.sv", "module b2; endmodule\n");
  log.clear();
  const auto changed = Project::load(options, log).save_cache();
  EXPECT_THAT(log, HasSubstr(" (1 from the editor's cache, 0 from its own)\n"));
  ASSERT_TRUE(changed && *changed);
  EXPECT_THAT(dir.read("cache/index-cache-mcp"), HasSubstr("\tb2\t"));
}

// A record taken at the load is written again as it stands while its file holds the content it was made from; a
// file changed since gets the digest of its new content.
TEST(Cache, TakenRecordsAreWrittenAgainOnlyForTheirContent) {
  const SavedPair saved;
  const support::TempDir& dir = saved.dir;
  fs::rename(dir.absolute("cache/index-cache-mcp"), dir.absolute("cache/index-cache"));
  const std::string editor = dir.read("cache/index-cache");
  const std::vector<std::string_view> editor_lines = tarvex_project::cache_file::file_lines(editor);
  ASSERT_EQ(editor_lines.size(), 3u);
  std::string log;
  Project project = Project::load(saved.options, log);
  EXPECT_THAT(log, HasSubstr(" (2 from the editor's cache, 0 from its own)\n"));
  dir.write("b.sv", "module b2; endmodule\n");
  EXPECT_EQ(project.refresh(false).changed, 1u);
  const auto written = project.save_cache();
  ASSERT_TRUE(written && *written);
  const std::string own = dir.read("cache/index-cache-mcp");
  const std::vector<std::string_view> own_lines = tarvex_project::cache_file::file_lines(own);
  ASSERT_EQ(own_lines.size(), 3u);
  EXPECT_EQ(own_lines[1], editor_lines[1]) << "a.sv's line as the editor wrote it";
  EXPECT_THAT(std::string(own_lines[2]), HasSubstr("\tb2\t"));
  EXPECT_THAT(units(Project::load(saved.options, log), "b2"), ElementsAre("b.sv"));
}

// The records a load holds undecoded stay whole whatever happens to the own file meanwhile: written again over them,
// removed, or cut short in place under the running server, as a copy over it or a shell's `>` does.
TEST(Cache, RecordsHeldFromTheOwnFileOutliveTheFile) {
  const auto rewritten_and_removed = [](const SavedPair& saved) {
    std::string log;
    saved.dir.write("b.sv", "module b2; endmodule\n");
    const auto rewritten = Project::load(saved.options, log).save_cache();
    ASSERT_TRUE(rewritten && *rewritten);
    EXPECT_THAT(saved.dir.read("cache/index-cache-mcp"), HasSubstr("\tb2\t"));
    fs::remove_all(saved.dir.absolute("cache"));
  };
  const auto cut_in_place = [](const SavedPair& saved) {
    fs::resize_file(saved.dir.absolute("cache/index-cache-mcp"), 0);
  };
  const std::pair<const char*, std::function<void(const SavedPair&)>> changes[] = {
      {"rewritten and removed", rewritten_and_removed}, {"cut in place", cut_in_place}};
  for (const auto& [change, act] : changes) {
    SCOPED_TRACE(change);
    const SavedPair saved;
    std::string log;
    const Project held = Project::load(saved.options, log);
    ASSERT_THAT(log, HasSubstr(" (0 from the editor's cache, 2 from its own)\n"));
    ASSERT_TRUE(held.cache_current) << "taken from the image, no record decoded";
    act(saved);
    for (const auto& [name, text] :
         {std::pair{"a.sv", "module a; endmodule\n"}, {"b.sv", "module b; a u(); endmodule\n"}}) {
      const base::Path path = *base::os::canonical(base::Path(saved.dir.absolute(name)));
      const vlog_semantic::workspace::FileFacts* facts = held.index.facts_for(path);
      ASSERT_NE(facts, nullptr) << name;
      EXPECT_EQ(*facts, vlog_semantic::workspace::analyzed_facts(path, text).facts) << name;
    }
  }
}

// The resolution an editor's index image keeps is taken for exactly the records that it was written for.
TEST(Cache, TheEditorsIndexImageIsTakenOnlyForItsRecords) {
  const SavedPair saved;
  const support::TempDir& dir = saved.dir;
  const Options& options = saved.options;
  std::string log;
  fs::copy_file(dir.absolute("cache/index-cache-mcp"), dir.absolute("cache/index-cache"));
  // The server's own image of the same records would be taken first.
  fs::remove(dir.absolute("cache/index-image-mcp"));
  auto [checksums, records] = records_in(dir.read("cache/index-cache"));
  ASSERT_EQ(records.size(), 2u);
  // Written as if `b` named nothing: a load that takes the image finds no reference to `a`.
  const std::string resolution = resolution_as_if_b_named_nothing(records);
  const std::string_view parts[] = {resolution, "the editor's own"};
  tarvex_project::write_index_image(base::Path(dir.absolute("cache")), checksums, parts);
  EXPECT_EQ(references_to_a(options), 0u);
  dir.write("a.sv", "\n\nmodule a; endmodule\n");
  EXPECT_EQ(references_to_a(options), 1u) << "a changed record";
}

// The server writes an image of its own records beside them and takes it at the next start, for exactly those
// records; an index holding a dead record or a file without a record writes none.
TEST(Cache, TheOwnIndexImageIsWrittenAndTakenOnlyForItsRecords) {
  const SavedPair saved;
  const support::TempDir& dir = saved.dir;
  const Options& options = saved.options;
  std::string log;
  auto [checksums, records] = records_in(dir.read("cache/index-cache-mcp"));
  ASSERT_EQ(records.size(), 2u);
  const std::optional<tarvex_project::IndexImage> written =
      tarvex_project::read_index_image(base::Path(dir.absolute("cache")), checksums, tarvex_project::AgentStore.image);
  ASSERT_TRUE(written) << "written for the records of index-cache-mcp";
  EXPECT_EQ(written->parts,
            std::vector<std::string_view>{*vlog_semantic::workspace::WorkspaceIndex(records).resolution()});
  EXPECT_FALSE(fs::exists(dir.absolute("cache/index-image"))) << "the editor's file is not touched";

  // Written as if `b` named nothing: a load that takes the image finds no reference to `a`.
  const std::string resolution = resolution_as_if_b_named_nothing(records);
  const std::string_view parts[] = {resolution};
  dir.write("cache/index-image-mcp", tarvex_project::encode_index_image(checksums, parts));
  EXPECT_EQ(references_to_a(options), 0u);
  dir.write("a.sv", "\n\nmodule a; endmodule\n");
  EXPECT_EQ(references_to_a(options), 1u) << "a changed record";

  for (const bool dead : {true, false}) {
    fs::remove(dir.absolute("cache/index-image-mcp"));
    Project project = Project::load(options, log);
    if (dead) {
      project.index.withdraw(*base::os::canonical(base::Path(dir.absolute("a.sv"))));
    } else {
      project.cache_current = false;
    }
    const auto saved = project.save_cache();
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(fs::exists(dir.absolute("cache/index-image-mcp")), !dead) << (dead ? "a dead record" : "whole");
  }
}

// A start that finds every record in its own file but no image that fits them (gone, cut short, or of another
// format) writes the image again, so that the next start takes it.
TEST(Cache, AnImageThatNoLongerFitsIsWrittenAgain) {
  const SavedPair saved;
  const support::TempDir& dir = saved.dir;
  const base::Path cache_dir(dir.absolute("cache"));
  const std::vector<std::uint64_t> checksums = records_in(dir.read("cache/index-cache-mcp")).checksums;
  const std::string image = dir.read("cache/index-image-mcp");
  ASSERT_FALSE(image.empty());
  std::string other_format = image;
  other_format[other_format.find('\t') + 1] ^= 1;
  const struct {
    std::string_view name;
    std::optional<std::string> bytes;
  } unfit[] = {
      {"gone", std::nullopt}, {"cut short", image.substr(0, image.size() - 1)}, {"another format", other_format}};
  for (const auto& [name, bytes] : unfit) {
    if (bytes) {
      dir.write("cache/index-image-mcp", *bytes);
    } else {
      fs::remove(dir.absolute("cache/index-image-mcp"));
    }
    std::string log;
    const Project project = Project::load(saved.options, log);
    EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 2 from its own)\n")) << name;
    const auto written = project.save_cache();
    ASSERT_TRUE(written && *written) << name;
    EXPECT_TRUE(tarvex_project::read_index_image(cache_dir, checksums, tarvex_project::AgentStore.image)) << name;
    EXPECT_TRUE(Project::load(saved.options, log).cache_current) << name << ": the next start takes it";
  }
}

// A start whose image fits the records takes them without decoding one; without it, a record that does not decode
// costs only its file's analysis.
TEST(Cache, RecordsAreDecodedOnlyWhenNoImageFits) {
  const SavedPair saved;
  const support::TempDir& dir = saved.dir;
  const Options& options = saved.options;
  std::string log;
  const base::Path cache_dir(dir.absolute("cache"));
  const std::string text = dir.read("cache/index-cache-mcp");
  std::vector<std::string_view> lines = tarvex_project::cache_file::file_lines(text);
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::uint64_t> checksums = records_in(text).checksums;
  const std::optional<tarvex_project::IndexImage> image =
      tarvex_project::read_index_image(cache_dir, checksums, tarvex_project::AgentStore.image);
  ASSERT_TRUE(image);
  const std::string resolution(image->parts.front());

  // `b`'s record cut to its path: its checksum holds, but it does not decode; the image is written for it.
  const auto b = *tarvex_project::cache_file::parse_line(lines[2]);
  const std::string path_only(b.record.substr(0, b.record.find('\t')));
  const std::string cut = tarvex_project::cache_file::format_line(b.content_hash, path_only);
  dir.write("cache/index-cache-mcp", fmt::format("{}\n{}\n{}\n", lines[0], lines[1], cut));
  const std::vector<std::uint64_t> cut_checksums = {checksums[0],
                                                    tarvex_project::cache_file::parse_line(cut)->checksum};
  const std::string_view parts[] = {resolution};
  dir.write("cache/index-image-mcp", tarvex_project::encode_index_image(cut_checksums, parts));
  log.clear();
  Project held = Project::load(options, log);
  EXPECT_THAT(units(held, "a"), ElementsAre("a.sv"));
  EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 2 from its own)\n")) << "both records taken undecoded";
  // The tops come from the image's tables and the records' paths: `b`'s record is never decoded.
  EXPECT_THAT(tools::hierarchy::hierarchy(held, json::Json::object()).text, HasSubstr("\nb b.sv:1"));
  // `a`'s record is decoded when first read, from the cache file's text that the load has let go of.
  const vlog_semantic::workspace::FileFacts* a = held.index.facts_for(base::Path(dir.absolute("a.sv")));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->path, base::Path(dir.absolute("a.sv")));

  fs::remove(dir.absolute("cache/index-image-mcp"));
  log.clear();
  const Project decoded = Project::load(options, log);
  EXPECT_THAT(log, HasSubstr(" (0 from the editor's cache, 1 from its own)\n"));
  EXPECT_THAT(units(decoded, "b"), ElementsAre("b.sv"));
  EXPECT_EQ(decoded.index.references_to(decoded.index.units("a")[0]).size(), 1u);
  EXPECT_FALSE(decoded.cache_current) << "the own file holds a record that does not decode";
}

TEST(Cache, TheWriterFollowsNoPlantedLink) {
  const support::TempDir victim({{"precious", "keep"}, {"image", "keep"}, {"staged", "keep"}});
  const support::TempDir dir({{".git/HEAD", ""}, {"a.sv", "module a; endmodule\n"}});
  dir.link(fmt::format("cache/index-cache-mcp.{}.tmp", ::getpid()), victim.absolute("precious"));
  dir.link(fmt::format("cache/index-image-mcp.{}.tmp", ::getpid()), victim.absolute("staged"));
  dir.link("cache/index-image-mcp", victim.absolute("image"));
  dir.link("cache/.gitignore", victim.absolute("made"));
  dir.write("cache/index-cache-mcp.12.tmp", "old");
  dir.write("cache/index-cache-mcp.13.tmp", "new");
  dir.write("cache/index-cache-mcp.x1.tmp", "other");
  dir.write("cache/index-image-mcp.14.tmp", "old");
  fs::last_write_time(dir.absolute("cache/index-cache-mcp.12.tmp"),
                      fs::file_time_type::clock::now() - std::chrono::seconds(601));
  fs::last_write_time(dir.absolute("cache/index-image-mcp.14.tmp"),
                      fs::file_time_type::clock::now() - std::chrono::seconds(601));
  fs::last_write_time(dir.absolute("cache/index-cache-mcp.x1.tmp"),
                      fs::file_time_type::clock::now() - std::chrono::seconds(601));
  Options options = options_for(dir);
  options.index_cache = base::Path(dir.absolute("cache"));
  std::string log;
  const auto saved = Project::load(options, log).save_cache();
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ(victim.read("precious"), "keep");
  EXPECT_EQ(victim.read("staged"), "keep");
  EXPECT_EQ(victim.read("image"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir.absolute("cache/index-image-mcp"))) << "the link is replaced by the image";
  EXPECT_FALSE(fs::exists(victim.absolute("made")));
  EXPECT_FALSE(fs::exists(dir.absolute("cache/index-cache-mcp.12.tmp")));
  EXPECT_FALSE(fs::exists(dir.absolute("cache/index-image-mcp.14.tmp")));
  EXPECT_TRUE(fs::exists(dir.absolute("cache/index-cache-mcp.13.tmp")));
  EXPECT_TRUE(fs::exists(dir.absolute("cache/index-cache-mcp.x1.tmp")));
  EXPECT_THAT(dir.read("cache/index-cache-mcp"), HasSubstr("\tmodule\t")) << "one record line";
}

}  // namespace
}  // namespace tarvex_mcp::project
