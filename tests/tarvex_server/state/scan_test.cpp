#include "tarvex_server/state/scan.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_server::state {
namespace {

using vlog_semantic::workspace::analyzed_facts;

struct ScanRun {
  std::vector<std::string> events;  // "indexing a.sv" and the like, relative to the project
  std::vector<std::string> problems;
};

ScanRun scan_watched(Workspace& workspace, const support::TempDir& dir) {
  ScanRun run;
  const auto watch = [&](const IndexEvent& event) {
    static constexpr const char* Words[] = {"indexing", "cached", "analyzed", "skipped"};
    const std::string path = event.path.strip_prefix(base::Path(dir.absolute("")))->bytes();
    run.events.push_back(std::string(Words[static_cast<int>(event.kind)]) + " " + path);
  };
  Scan scan = begin_scan(workspace, watch);
  while (scan_step(workspace, scan, watch)) {
  }
  run.problems = finish_scan(workspace, std::move(scan));
  return run;
}

std::vector<std::string> indexed(const Workspace& workspace, const support::TempDir& dir) {
  std::vector<std::string> paths;
  for (const FileFacts* facts : workspace.index().live_records()) {
    paths.push_back(facts->path.strip_prefix(base::Path(dir.absolute("")))->bytes());
  }
  return paths;
}

TEST(Scan, WalksTheWorkspaceInSlicesWithIgnoresAndExcludes) {
  support::TempDir dir({{"p/.gitignore", "gen/\n"},
                        {"p/tarvex.toml", "exclude = [\"*_tb.sv\"]\n"},
                        {"p/rtl/a.sv", "module a; endmodule\n"},
                        {"p/rtl/b.v", "module b; a u(); endmodule\n"},
                        {"p/rtl/b_tb.sv", "module b_tb; endmodule\n"},
                        {"p/rtl/notes.txt", "module n; endmodule\n"},
                        {"p/gen/g.sv", "module g; endmodule\n"},
                        {"p/inc/defs.svh", "`define W 4\n"}});
  dir.link("p/rtl/gone.sv", dir.absolute("p/nowhere.sv"));
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.walk_budget = 1;  // one entry a step: the walk takes many steps
  const ScanRun run = scan_watched(workspace, dir);
  EXPECT_EQ(indexed(workspace, dir), (std::vector<std::string>{"p/inc/defs.svh", "p/rtl/a.sv", "p/rtl/b.v"}));
  ASSERT_EQ(run.problems.size(), 1u);
  EXPECT_EQ(run.problems[0], dir.absolute("p/rtl/gone.sv") + ": broken symbolic link");
  EXPECT_EQ(*workspace.candidates.words_of(base::Path(dir.absolute("p/rtl/b.v"))),
            (std::vector<std::string_view>{"a", "b", "u"}));
}

TEST(Scan, OpenBuffersWinAndComeFirst) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"p/z/top.sv", "module top; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  const std::string unsaved = "module top; a u(); endmodule\n";
  workspace.install_document("file:///top",
                             Document::analysed(base::Path(dir.absolute("p/z/top.sv")), unsaved, workspace.index()));
  const ScanRun run = scan_watched(workspace, dir);
  EXPECT_EQ(run.events, (std::vector<std::string>{"analyzed p/z/top.sv", "indexing p/a.sv"}));
  const FileFacts* top = workspace.index().facts_for(base::Path(dir.absolute("p/z/top.sv")));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(*top, analyzed_facts(base::Path(dir.absolute("p/z/top.sv")), unsaved).facts);
  EXPECT_TRUE(workspace.absorbed.paths.empty());
}

TEST(Scan, SecondStartTakesUnchangedFilesFromTheCache) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"p/b.sv", "module b; endmodule\n"}});
  const auto start = [&](Workspace& workspace) {
    workspace.roots = {base::Path(dir.absolute("p"))};
    workspace.settings.scope_is_workspace = true;
    workspace.settings.cache_path = base::Path("../cache");
  };
  {
    Workspace workspace;
    start(workspace);
    EXPECT_EQ(scan_watched(workspace, dir).events, (std::vector<std::string>{"indexing p/a.sv", "indexing p/b.sv"}));
    EXPECT_EQ(workspace.cache.dir(), base::Path(dir.absolute("p")).join(base::Path("../cache")));
  }
  // A restart: the unchanged file from the cache, the edited one and a new one analysed.
  dir.write("p/b.sv", "module b2; endmodule\n");
  dir.write("p/c.sv", "module c; endmodule\n");
  Workspace restarted;
  start(restarted);
  EXPECT_EQ(scan_watched(restarted, dir).events,
            (std::vector<std::string>{"cached p/a.sv", "indexing p/b.sv", "indexing p/c.sv"}));
  EXPECT_EQ(restarted.index().units("b2").size(), 1u);
  const ScanRun again = scan_watched(restarted, dir);
  EXPECT_EQ(again.events, (std::vector<std::string>{"cached p/a.sv", "cached p/b.sv", "cached p/c.sv"}));

  // Without persistence there is no cache, whatever the path says.
  IndexSettings settings = restarted.settings;
  settings.persist = false;
  EXPECT_FALSE(restarted.set_client_settings(settings));
  EXPECT_EQ(scan_watched(restarted, dir).events,
            (std::vector<std::string>{"indexing p/a.sv", "indexing p/b.sv", "indexing p/c.sv"}));
  EXPECT_FALSE(restarted.cache.enabled());
}

TEST(Scan, ACacheReadAheadIsTakenOnlyByAScanOfItsDirectory) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}});
  const auto start = [&](Workspace& workspace, std::string_view cache) {
    workspace.roots = {base::Path(dir.absolute("p"))};
    workspace.settings.scope_is_workspace = true;
    workspace.settings.cache_path = base::Path(std::string(cache));
  };
  {
    Workspace first;
    start(first, "../cache");
    EXPECT_EQ(scan_watched(first, dir).events, (std::vector<std::string>{"indexing p/a.sv"}));
  }
  // A start reads the cache its first settings choose; settings that move the cache come before its scan.
  const auto scanned_after_move = [&](std::string_view read, std::string_view scanned) {
    Workspace restarted;
    start(restarted, read);
    restarted.read_store_ahead();
    IndexSettings moved = restarted.settings;
    moved.cache_path = base::Path(std::string(scanned));
    restarted.set_client_settings(moved);
    return scan_watched(restarted, dir).events;
  };
  EXPECT_EQ(scanned_after_move("../empty", "../cache"), (std::vector<std::string>{"cached p/a.sv"}));
  EXPECT_EQ(scanned_after_move("../cache", "../elsewhere"), (std::vector<std::string>{"indexing p/a.sv"}));
}

// The walk that a start begins while it waits is taken by the first scan only when the directories, their excludes
// and the size cap are those in force when the scan begins; else the scan walks afresh.
TEST(Scan, AWalkBegunAheadIsTakenOnlyWithTheExcludesAndCapInForce) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"},
                        {"p/b.sv", "module b; endmodule // a longer file\n"},
                        {"p/tarvex.toml", ""}});
  struct Case {
    const char* what;
    std::function<void(Workspace&)> change;
    bool walked_ahead;
    std::vector<std::string> indexed;
  };
  const Case cases[] = {
      {"nothing changed", [](Workspace&) {}, true, {"p/a.sv", "p/b.sv"}},
      {"the client's excludes", [](Workspace& workspace) { workspace.settings.exclude = {"b.sv"}; }, false, {"p/a.sv"}},
      {"the size cap", [](Workspace& workspace) { workspace.settings.max_file_size = 24; }, false, {"p/a.sv"}},
      {"the configuration's excludes",
       [&](Workspace&) { dir.write("p/tarvex.toml", "exclude = [\"a.sv\"]\n"); },
       false,
       {"p/b.sv"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    dir.write("p/tarvex.toml", "");
    Workspace workspace;
    workspace.roots = {base::Path(dir.absolute("p"))};
    workspace.settings.scope_is_workspace = true;
    workspace.settings.max_file_size = 0;
    workspace.scan_threads = 4;
    workspace.walk_budget = 1;  // a walk of its own takes many steps
    workspace.walk_ahead();
    each.change(workspace);
    const auto ignore = [](const IndexEvent&) {};
    Scan scan = begin_scan(workspace, ignore);
    EXPECT_EQ(!scan.walking, each.walked_ahead);
    while (scan_step(workspace, scan, ignore)) {
    }
    finish_scan(workspace, std::move(scan));
    EXPECT_EQ(indexed(workspace, dir), each.indexed);
  }
}

// The index and the candidate store that a start from the cache builds must be those built afresh from the same
// records.
void expect_built_afresh(const Workspace& workspace, const std::string& when) {
  std::vector<FileFacts> records;
  std::map<base::Path, Candidates::Words> words;
  for (const FileFacts* facts : workspace.index().live_records()) {
    records.push_back(*facts);
    words.emplace(facts->path, facts->words);
  }
  const vlog_semantic::workspace::WorkspaceIndex fresh(std::move(records));
  EXPECT_EQ(workspace.index().postings(), fresh.postings()) << when;
  EXPECT_EQ(workspace.index().dependents(), fresh.dependents()) << when;
  EXPECT_TRUE(workspace.index().tables() == fresh.tables()) << when;
  const Candidates candidates = Candidates::from_words(fresh, words);
  const Candidates& held = workspace.candidates;
  EXPECT_EQ(held.units(), candidates.units()) << when;
  EXPECT_EQ(held.unit_masks(), candidates.unit_masks()) << when;
  EXPECT_EQ(held.unit_names(), candidates.unit_names()) << when;
  EXPECT_EQ(held.all_macros(), candidates.all_macros()) << when;
  EXPECT_EQ(held.words(), candidates.words()) << when;
  EXPECT_EQ(held.word_masks(), candidates.word_masks()) << when;
  for (const auto& [path, list] : words) {
    const auto mine = held.words_of(path);
    const auto built = candidates.words_of(path);
    ASSERT_EQ(mine.has_value(), built.has_value()) << when << ": " << path.bytes();
    if (mine) {
      EXPECT_EQ(*mine, *built) << when;
    }
  }
}

// A scan that makes what it indexed the workspace's after every file, as one for a busy editor may.
void scan_publishing(Workspace& workspace) {
  const auto ignore = [](const IndexEvent&) {};
  Scan scan = begin_scan(workspace, ignore);
  while (scan_step(workspace, scan, ignore)) publish_partial(workspace, scan);
  finish_scan(workspace, std::move(scan));
}

// A publication keeps escaped identifiers and the files without a word to offer; the end of the scan leaves the
// store that one built afresh would be, whether the workspace was empty or held an earlier scan.
TEST(Scan, APublishingScanEndsWithTheStoreOfOneThatDoesNot) {
  support::TempDir dir({{"p/a.sv", "`define W(x) x\nmodule a; wire \\esc ; endmodule\n"},
                        {"p/b.sv", "module b; a u(); endmodule\n"},
                        {"p/c.sv", "package c; parameter P = 1; endpackage\n`define W 2\n"},
                        {"p/d.sv", "module \\only ; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  scan_publishing(workspace);
  EXPECT_EQ(indexed(workspace, dir), (std::vector<std::string>{"p/a.sv", "p/b.sv", "p/c.sv", "p/d.sv"}));
  EXPECT_FALSE(workspace.candidates.words_of(base::Path(dir.absolute("p/d.sv"))));
  expect_built_afresh(workspace, "a first scan");

  // Names and words that move between files, leave, or stay in another file.
  dir.write("p/a.sv", "module a2; wire \\esc ; endmodule\n");
  dir.write("p/c.sv", "package c; parameter Q = 1; endpackage\n`define W(y) y\nmodule a; endmodule\n");
  dir.write("p/d.sv", "module only; endmodule\n");
  scan_publishing(workspace);
  expect_built_afresh(workspace, "a rescan");
  EXPECT_EQ(workspace.candidates.macros("W")[0].detail, "`define W(y)");
}

TEST(Scan, AStartFromTheCacheUsesTheIndexImageOnlyForTheSameRecords) {
  support::TempDir dir({{"p/a.sv", "`define W(x) x\nmodule a; endmodule\n"},
                        {"p/b.sv", "package p; localparam int k = 1; endpackage\nmodule b; a u(); endmodule\n"},
                        {"p/c.sv", "module c; b u(); wire w = p::k; endmodule\n"}});
  const auto start = [&] {
    auto workspace = std::make_unique<Workspace>();
    workspace->roots = {base::Path(dir.absolute("p"))};
    workspace->settings.scope_is_workspace = true;
    workspace->settings.cache_path = base::Path("../cache");
    scan_watched(*workspace, dir);
    return workspace;
  };
  const auto references_to = [](const Workspace& workspace, std::string_view unit) {
    const auto defs = workspace.index().units(unit);
    return defs.size() == 1 ? workspace.index().references_to(defs[0]).size() : 0;
  };
  start();
  const std::string image = dir.read("cache/index-image");
  ASSERT_FALSE(image.empty());
  {
    const auto restarted = start();
    EXPECT_EQ(restarted->cache.statistics().hits, 3u);
    EXPECT_EQ(restarted->cache.statistics().decoded_bytes, 0u) << "no record is decoded before it is asked for";
    EXPECT_EQ(references_to(*restarted, "a"), 1u);
    expect_built_afresh(*restarted, "the same records");
    EXPECT_EQ(dir.read("cache/index-image"), image) << "an image that was used is not written again";
  }
  // The name of `a` moves: the image's postings of the old records would miss the reference.
  dir.write("p/a.sv", "`define W(x) x\n\n\nmodule a; endmodule\n");
  {
    const auto restarted = start();
    EXPECT_GT(restarted->cache.statistics().decoded_bytes, 0u) << "the image does not fit, so the records are decoded";
    EXPECT_EQ(references_to(*restarted, "a"), 1u);
    expect_built_afresh(*restarted, "a record changed");
  }
  std::filesystem::remove(dir.absolute("p/c.sv"));
  {
    const auto restarted = start();
    EXPECT_EQ(references_to(*restarted, "b"), 0u);
    expect_built_afresh(*restarted, "a file left");
  }
  // An image damaged in its last byte, or cut short, is passed over.
  const std::string good = dir.read("cache/index-image");
  for (std::string damaged :
       {good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 1), good.substr(0, good.size() / 2)}) {
    dir.write("cache/index-image", damaged);
    dir.write("p/a.sv", "`define W(x) x\nmodule a; endmodule\n");
    const auto restarted = start();
    EXPECT_EQ(references_to(*restarted, "a"), 1u);
    expect_built_afresh(*restarted, "a damaged image");
  }
}

// After a start on two workspace folders, one on the first alone cannot have the image's records: the image, as
// large as both folders' index, is not read ahead. A start on both again reads it ahead and takes it.
TEST(Scan, AStartOnFewerFoldersDoesNotReadTheImageOfMoreAhead) {
  support::TempDir dir({{"small/a.sv", "module a; endmodule\n"}, {"chip/c.sv", "module c; endmodule\n"}});
  const auto configured = [&](const std::vector<std::string_view>& folders) {
    auto workspace = std::make_unique<Workspace>();
    for (const std::string_view folder : folders) workspace->roots.emplace_back(dir.absolute(std::string(folder)));
    workspace->settings.scope_is_workspace = true;
    workspace->settings.cache_path = base::Path(dir.absolute("cache"));
    return workspace;
  };
  scan_watched(*configured({"small", "chip"}), dir);
  const struct {
    std::vector<std::string_view> folders;
    bool read;
  } starts[] = {{{"small", "chip"}, true}, {{"small"}, false}};
  for (const auto& [folders, read] : starts) {
    const auto restarted = configured(folders);
    restarted->read_store_ahead();
    EXPECT_EQ(restarted->take_image_ahead(restarted->cache_directory()).has_value(), read) << folders.size();
  }
}

// The completion store read ahead with an image goes only with that image: a start whose image was written again
// after it was read ahead takes the store of the image it matches.
TEST(Scan, AStoreReadAheadIsTakenOnlyWithItsImage) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"p/b.sv", "module b; a u(); endmodule\n"}});
  const auto configured = [&] {
    auto workspace = std::make_unique<Workspace>();
    workspace->roots = {base::Path(dir.absolute("p"))};
    workspace->settings.scope_is_workspace = true;
    workspace->settings.cache_path = base::Path("../cache");
    workspace->scan_threads = 4;
    return workspace;
  };
  scan_watched(*configured(), dir);
  const auto restarted = configured();
  restarted->read_store_ahead();
  // A worker reads the image and its store meanwhile; another start then writes an image of other records.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  dir.write("p/a.sv", "module a2; endmodule\n");
  scan_watched(*configured(), dir);
  EXPECT_EQ(scan_watched(*restarted, dir).events, (std::vector<std::string>{"cached p/a.sv", "cached p/b.sv"}));
  EXPECT_EQ(restarted->cache.statistics().decoded_bytes, 0u) << "the image written last fits";
  expect_built_afresh(*restarted, "an image written after the read ahead");
}

TEST(Scan, FilelistDecidesTheFilesAndItsIncludeDirectories) {
  support::TempDir dir({{"p/files.f", "+incdir+inc\nrtl/b.sv\nrtl/a.sv\nrtl/a.sv\n"},
                        {"p/rtl/a.sv", "`include \"defs.svh\"\nmodule a; endmodule\n"},
                        {"p/rtl/b.sv", "module b; endmodule\n"},
                        {"p/inc/defs.svh", "`define W 4\n"},
                        {"p/rtl/unlisted.sv", "module u; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.filelist = base::Path("files.f");
  scan_watched(workspace, dir);
  EXPECT_EQ(indexed(workspace, dir), (std::vector<std::string>{"p/rtl/a.sv", "p/rtl/b.sv"}));
  EXPECT_EQ(workspace.includes.include_dirs(), std::vector<base::Path>{base::Path(dir.absolute("p/inc"))});
  const auto& found = workspace.includes.directives().at(base::Path(dir.absolute("p/rtl/a.sv")));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "defs.svh");
  // The header is no project file, but the directive reaches it through the include directory.
  EXPECT_EQ(workspace.includes.targets().at(base::Path(dir.absolute("p/rtl/a.sv"))),
            std::vector<base::Path>{base::Path(dir.absolute("p/inc/defs.svh"))});

  workspace.settings.filelist = base::Path("missing.f");
  workspace.settings.scope_is_workspace = true;
  const ScanRun run = scan_watched(workspace, dir);
  ASSERT_FALSE(run.problems.empty());
  EXPECT_TRUE(run.problems[0].ends_with(" — indexing the workspace instead")) << run.problems[0];
  EXPECT_EQ(indexed(workspace, dir).size(), 4u);
}

TEST(Scan, SkipsFilesAboveTheCapAndUnreadableOnes) {
  support::TempDir dir(
      {{"p/big.sv", std::string(100, ' ')}, {"p/bad.sv", "\xff\n"}, {"p/ok.sv", "module ok; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.max_file_size = 50;
  const ScanRun run = scan_watched(workspace, dir);
  EXPECT_EQ(run.events, (std::vector<std::string>{"skipped p/big.sv", "indexing p/ok.sv"}));
  EXPECT_EQ(indexed(workspace, dir), std::vector<std::string>{"p/ok.sv"});
}

TEST(Scope, RaisedDirectoriesStopAtRootsAndNeverReachTheFileSystemRoot) {
  Workspace workspace;
  workspace.home = base::Path("/home/u");
  workspace.roots = {base::Path("/w/p"), base::Path("/w/p/sub"), base::Path("/home/u/proj")};
  struct Case {
    const char* opened;
    const char* raised;
  };
  // A folder no root holds is not raised: `/tmp/a/b` raised twice would be the whole of `/tmp`.
  const std::vector<Case> cases = {{"/w/p/rtl", "/w/p"},
                                   {"/w/p/a/b/c", "/w/p/a"},
                                   {"/w/p/sub/x", "/w/p/sub"},
                                   {"/tmp/a/b", "/tmp/a/b"},
                                   {"/d/x", "/d/x"},
                                   {"/d", "/d"},
                                   {"/home/u/proj/r", "/home/u/proj"}};
  for (const Case& test : cases)
    EXPECT_EQ(workspace.raised(base::Path(test.opened)), base::Path(test.raised)) << test.opened;
  // A root that is the home folder is not climbed onto.
  workspace.roots = {base::Path("/home/u")};
  EXPECT_EQ(workspace.raised(base::Path("/home/u/a/b")), base::Path("/home/u/a"));
  EXPECT_EQ(workspace.raised(base::Path("/home/u/a")), base::Path("/home/u/a"));
  workspace.roots.clear();
  EXPECT_EQ(workspace.raised(base::Path("/a/b/c")), base::Path("/a/b/c"));
  // A document at `/x.sv` or `~/x.sv` leaves nothing to walk but the other documents' folders.
  workspace.opened = {base::Path("/"), base::Path("/d"), base::Path("/home/u")};
  EXPECT_EQ(workspace.raised_dirs(), std::vector<base::Path>{base::Path("/d")});
  EXPECT_EQ(workspace.scope_dirs(), std::vector<base::Path>{base::Path("/d")});
}

// Outside every root, the project of a document is where its configuration is, within its repository.
TEST(Scope, AFolderOutsideTheRootsRisesToItsConfigurationAlone) {
  support::TempDir dir({{"ws/a.sv", ""},
                        {"cfg/tarvex.toml", ""},
                        {"cfg/deep/er/y.sv", ""},
                        {"repo/tarvex.toml", ""},
                        {"repo/inner/.git/HEAD", ""},
                        {"repo/inner/rtl/z.sv", ""},
                        {"home/tarvex.toml", ""},
                        {"home/notes/n.sv", ""}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("ws"))};
  workspace.home = base::Path(dir.absolute("home"));
  const auto raised = [&](const std::string& folder) {
    return workspace.raised(base::Path(dir.absolute(folder))).strip_prefix(base::Path(dir.absolute("")))->bytes();
  };
  EXPECT_EQ(raised("cfg/deep/er"), "cfg");
  // The repository ends the search for a configuration, as it does for the formatter.
  EXPECT_EQ(raised("repo/inner/rtl"), "repo/inner/rtl");
  // A configuration in the home folder does not bring the home folder in.
  EXPECT_EQ(raised("home/notes"), "home/notes");
}

TEST(Scope, WorkListPutsOpenFilesThenNearFilesFirst) {
  Workspace workspace;
  workspace.roots = {base::Path("/p")};
  workspace.settings.scope_depth = 1;
  workspace.install_document("file:///p/x/y/open.sv",
                             Document::analysed(base::Path("/p/x/y/open.sv"), "", workspace.index()));
  auto [work, near] =
      open_first(workspace, {base::Path("/p/a.sv"), base::Path("/p/x/b.sv"), base::Path("/p/x/y/open.sv"),
                             base::Path("/p/x/y/c.sv"), base::Path("/p/a.sv")});
  EXPECT_EQ(work, (std::vector<base::Path>{base::Path("/p/x/y/open.sv"), base::Path("/p/x/b.sv"),
                                           base::Path("/p/x/y/c.sv"), base::Path("/p/a.sv")}));
  EXPECT_EQ(near, 3u);
}

TEST(Scope, SettingsTellWhetherTheScopeMayHaveChanged) {
  Workspace workspace;
  IndexSettings settings;
  settings.exclude = {"a", "b"};
  EXPECT_TRUE(workspace.set_client_settings(settings));
  settings.persist = false;
  EXPECT_FALSE(workspace.set_client_settings(settings));
  settings.exclude = {"b", "a"};
  EXPECT_TRUE(workspace.set_client_settings(settings));
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

TEST(Scan, TheFirstScanIndexesTheOpenFilesNeighbourhoodBeforeWalkingTheRest) {
  support::TempDir dir({{"p/a/b/x.sv", "module x; endmodule\n"},
                        {"p/a/y.sv", "module y; endmodule\n"},
                        {"p/q/w.sv", "module w; endmodule\n"},
                        {"p/z.sv", "module z; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.scope_depth = 1;
  workspace.install_document("file:///x", Document::analysed(base::Path(dir.absolute("p/a/b/x.sv")),
                                                             "module x; endmodule\n", workspace.index()));
  std::vector<std::string> events;
  const auto watch = [&](const IndexEvent& event) {
    events.push_back(event.path.strip_prefix(base::Path(dir.absolute("")))->bytes());
  };
  Scan scan = begin_scan(workspace, watch);
  EXPECT_TRUE(scan.pending.has_value());
  EXPECT_EQ(scan.work_list.size(), 2u);
  EXPECT_EQ(scan.near, 2u);
  while (scan_step(workspace, scan, watch)) {
  }
  EXPECT_EQ(events, (std::vector<std::string>{"p/a/b/x.sv", "p/a/y.sv", "p/q/w.sv", "p/z.sv"}));
  EXPECT_EQ(scan.trace.rescan_requested, 0u);
  finish_scan(workspace, std::move(scan));
  EXPECT_EQ(workspace.index().live_records().size(), 4u);

  // Every later scan takes the ordinary start.
  EXPECT_FALSE(begin_scan(workspace, watch).pending.has_value());
}

TEST(Scan, ALinkThatWouldShadowTheNeighbourhoodTakesTheOrdinaryStart) {
  support::TempDir dir({{"p/a/b/x.sv", "module x; endmodule\n"}, {"p/z.sv", "module z; endmodule\n"}});
  dir.link("p/0a", dir.absolute("p/a"));
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.scope_depth = 1;
  workspace.install_document("file:///x", Document::analysed(base::Path(dir.absolute("p/a/b/x.sv")),
                                                             "module x; endmodule\n", workspace.index()));
  const ScanRun run = scan_watched(workspace, dir);
  // One file under the spelling a walk in order keeps, taken from the buffer.
  EXPECT_EQ(run.events, (std::vector<std::string>{"analyzed p/0a/b/x.sv", "indexing p/z.sv"}));
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

// An early start would index unlisted files around the open one and lose the filelist's include directories.
TEST(Scan, AFilelistDecidesEvenTheFirstScan) {
  support::TempDir dir({{"p/files.f", "+incdir+inc\na/b/x.sv\n"},
                        {"p/a/b/x.sv", "module x; endmodule\n"},
                        {"p/a/y.sv", "module y; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.scope_depth = 1;
  workspace.settings.filelist = base::Path("files.f");
  workspace.install_document("file:///x", Document::analysed(base::Path(dir.absolute("p/a/b/x.sv")),
                                                             "module x; endmodule\n", workspace.index()));
  Scan scan = begin_scan(workspace, [](const IndexEvent&) {});
  EXPECT_FALSE(scan.pending.has_value());
  EXPECT_EQ(scan.work_list, std::vector<base::Path>{base::Path(dir.absolute("p/a/b/x.sv"))});
  EXPECT_EQ(scan.include_dirs, std::vector<base::Path>{base::Path(dir.absolute("p/inc"))});
}

}  // namespace
}  // namespace tarvex_server::state
