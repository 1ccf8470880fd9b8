#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex_server/state/scan.hpp"
#include "tarvex_server/state/watched.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::state {
namespace {

std::vector<std::string> finish(Workspace& workspace, Scan scan, std::vector<std::string>* events = nullptr) {
  const auto watch = [&](const IndexEvent& event) {
    if (events) events->push_back(std::to_string(static_cast<int>(event.kind)) + " " + event.path.bytes());
  };
  while (scan_step(workspace, scan, watch)) {
  }
  return finish_scan(workspace, std::move(scan));
}

TEST(OpenNext, FoldsBuffersOpenedDuringAScan) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"},
                        {"p/b.sv", "module b; endmodule\n"},
                        {"p/c.sv", "module c; endmodule\n"},
                        {"far/x.sv", "module x; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  const auto ignore = [](const IndexEvent&) {};
  Scan scan = begin_scan(workspace, ignore);
  while (scan.walking) scan_step(workspace, scan, ignore);
  scan_step(workspace, scan, ignore);  // a.sv indexed from disk
  ASSERT_EQ(scan.position, 1u);

  const auto open = [&](const std::string& path, std::string text) {
    workspace.install_document("file://" + dir.absolute(path),
                               Document::analysed(base::Path(dir.absolute(path)), std::move(text), workspace.index()));
  };
  open("p/a.sv", "module a2; endmodule\n");    // indexed already, and the buffer differs
  open("p/c.sv", "module c2; endmodule\n");    // not indexed yet
  open("far/x.sv", "module x2; endmodule\n");  // outside the scope
  open_next(workspace, scan, ignore);
  // The open files come next, among them the one from outside, which joined the scope.
  EXPECT_EQ(std::vector(scan.work_list.begin() + 1, scan.work_list.end()),
            (std::vector<base::Path>{base::Path(dir.absolute("far/x.sv")), base::Path(dir.absolute("p/c.sv")),
                                     base::Path(dir.absolute("p/b.sv"))}));
  EXPECT_TRUE(std::ranges::binary_search(scan.scope, base::Path(dir.absolute("far/x.sv"))));
  finish(workspace, std::move(scan));
  for (const char* unit : {"a2", "b", "c2", "x2"}) EXPECT_EQ(workspace.index().units(unit).size(), 1u) << unit;
  for (const char* unit : {"a", "c", "x"}) EXPECT_EQ(workspace.index().units(unit).size(), 0u) << unit;
}

TEST(Widen, AddsTheNewDirectoriesAndKeepsTheRest) {
  support::TempDir dir({{"w/a/one.sv", "module one; endmodule\n"},
                        {"w/b/two.sv", "module two; endmodule\n"},
                        {"w/b/big.sv", std::string(200, ' ')}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("w"))};
  workspace.settings.scope_depth = 0;
  workspace.settings.max_file_size = 100;
  workspace.install_document("file:///one", Document::analysed(base::Path(dir.absolute("w/a/one.sv")),
                                                               "module one; endmodule\n", workspace.index()));
  finish(workspace, begin_scan(workspace, [](const IndexEvent&) {}));
  ASSERT_EQ(workspace.index().live_records().size(), 1u);
  const std::uint32_t before = workspace.scan_count;

  std::vector<std::string> events;
  Scan scan = begin_widen(workspace, {base::Path(dir.absolute("w/b"))},
                          [&](const IndexEvent& event) { events.push_back(event.path.bytes()); });
  EXPECT_TRUE(scan.widen);
  EXPECT_EQ(scan.number, before + 1);
  EXPECT_EQ(events, std::vector<std::string>{dir.absolute("w/b/big.sv")});
  EXPECT_EQ(scan.skipped, 1u);
  // The open buffer is indexed again from its text; the new file from the disk.
  EXPECT_EQ(scan.work_list,
            (std::vector<base::Path>{base::Path(dir.absolute("w/a/one.sv")), base::Path(dir.absolute("w/b/two.sv"))}));
  finish(workspace, std::move(scan));
  EXPECT_EQ(workspace.index().live_records().size(), 2u);
  EXPECT_EQ(workspace.index().units("two").size(), 1u);
  EXPECT_TRUE(workspace.candidates.words_of(base::Path(dir.absolute("w/b/two.sv"))));
}

TEST(Watched, TakesWhatAScanWouldTake) {
  support::TempDir dir({{"r/sub/a.sv", ""},
                        {"r/sub/a.SV", ""},
                        {"r/sub/a.txt", ""},
                        {"r/sub/build/b.sv", ""},
                        {"r/ig/.gitignore", "skip.sv\n"},
                        {"r/ig/skip.sv", ""},
                        {"r/ig/keep.sv", ""},
                        {"r/big.sv", std::string(300, ' ')},
                        {"other/o.sv", ""}});
  dir.link("r/sub/link.sv", dir.absolute("r/sub/a.sv"));
  dir.link("r/sub/broken.sv", dir.absolute("r/nowhere.sv"));
  // Links up the tree, which a scan passes over, and one elsewhere, which it follows.
  dir.link("r/sub/up", "../..");
  dir.link("r/slash", "/");
  dir.link("r/lib", "../other");
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("r"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.exclude = {"build"};
  workspace.settings.max_file_size = 200;
  struct Case {
    const char* path;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"r/sub/a.sv", true},           {"r/sub/a.SV", false},
      {"r/sub/a.txt", false},         {"r/sub", false},
      {"r/sub/build/b.sv", false},    {"r/ig/skip.sv", false},
      {"r/ig/keep.sv", true},         {"r/big.sv", false},
      {"other/o.sv", false},          {"r/sub/link.sv", true},
      {"r/sub/broken.sv", false},     {"r/sub/up/other/o.sv", false},
      {"r/sub/up/r/sub/a.sv", false}, {"r/lib/o.sv", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(watched::scope_could_take(workspace, base::Path(dir.absolute(test.path))), test.taken) << test.path;
  }

  dir.write("r/list.f", "sub/a.txt\nsub/gone.sv\n");
  workspace.settings.filelist = base::Path("list.f");
  EXPECT_TRUE(watched::scope_could_take(workspace, base::Path(dir.absolute("r/sub/a.txt"))));
  EXPECT_TRUE(watched::scope_could_take(workspace, base::Path(dir.absolute("r/sub/gone.sv"))));
  EXPECT_FALSE(watched::scope_could_take(workspace, base::Path(dir.absolute("r/sub/a.sv"))));
  EXPECT_EQ(watched::canonical(base::Path(dir.absolute("r/nodir/x.sv"))), std::nullopt);
}

// A document once opened high above keeps its folder in the scope. A path far longer than the system takes, deep
// below it, names no file: it is refused at once, not after a look at each of its millions of folders at their
// whole length, whose cost grows as the square of the length.
TEST(Watched, RefusesAPathTooLongForTheSystemAtOnce) {
  support::TempDir dir({{"top/a.sv", ""}});
  Workspace workspace;
  workspace.note_opened(base::Path(dir.absolute("top/a.sv")));
  std::string deep = dir.absolute("top/");
  for (int level = 0; level < 3'000'000; ++level) deep += "a/";
  EXPECT_FALSE(watched::scope_could_take(workspace, base::Path(deep + "x.sv")));
  EXPECT_TRUE(watched::scope_could_take(workspace, base::Path(dir.absolute("top/a.sv"))));
}

// Without workspace folders or a depth to climb, a scan reads only the sources right inside the open files' folders:
// a folder made below one of them is none of the project's, whether the disk is looked at or the editor names it.
TEST(Watched, AFolderBelowAnOpenFilesFolderIsNotWalkedWhereScansWalkNothing) {
  support::TempDir dir({{"w/a/one.sv", "module one; endmodule\n"}, {"w/b/two.sv", "module two; endmodule\n"}});
  Workspace workspace;
  workspace.settings.scope_depth = 0;
  const auto ignore = [](const IndexEvent&) {};
  workspace.note_opened(base::Path(dir.absolute("w/a/one.sv")));
  finish(workspace, begin_scan(workspace, ignore));
  workspace.note_opened(base::Path(dir.absolute("w/b/two.sv")));
  finish(workspace, begin_widen(workspace, {base::Path(dir.absolute("w/b"))}, ignore));
  ASSERT_EQ(workspace.index().live_records().size(), 2u);

  dir.write("w/b/sub/three.sv", "module three; endmodule\n");
  const base::Path sub(dir.absolute("w/b/sub"));
  workspace.folder_times.begin_look();
  ASSERT_TRUE(workspace.folder_times.look(1000));
  const FolderChanges changes = workspace.folder_times.changes(workspace);
  EXPECT_TRUE(changes.to_walk.empty()) << changes.to_walk.front().bytes();
  EXPECT_FALSE(watched::scope_could_walk(workspace, sub));
  EXPECT_FALSE(watched::project_folder(workspace, sub));
  EXPECT_TRUE(watched::scope_could_walk(workspace, base::Path(dir.absolute("w/b"))));
}

}  // namespace
}  // namespace tarvex_server::state
