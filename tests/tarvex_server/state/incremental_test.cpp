#include "tarvex_server/state/incremental.hpp"

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex_server/state/scan.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_server/state/scan_all.hpp"

namespace tarvex_server::state {
namespace {

void over(Workspace& workspace, const support::TempDir& dir) {
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
}

// What the index answers, without its FileIds, which a dead record shifts.
std::vector<std::tuple<std::string, std::string, std::string>> answers(const Workspace& workspace) {
  std::vector<std::tuple<std::string, std::string, std::string>> symbols;
  for (const auto& symbol : workspace.index().workspace_symbols("")) {
    symbols.emplace_back(std::string(symbol.name), workspace.index().path_of(symbol.def->file)->bytes(),
                         std::string(symbol.container.value_or("")));
  }
  return symbols;
}

std::vector<FileFacts> live(const Workspace& workspace) {
  std::vector<FileFacts> facts;
  for (const FileFacts* record : workspace.index().live_records()) facts.push_back(*record);
  return facts;
}

TEST(Incremental, UpdatesOneFile) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"p/b.sv", "module b; a u(); endmodule\n"}});
  Workspace workspace;
  over(workspace, dir);
  scan_all(workspace);
  const base::Path a(dir.absolute("p/a.sv"));

  dir.write("p/a.sv", "// a comment\nmodule a; endmodule\n");
  EXPECT_EQ(update_one_file(workspace, a), Update::Changed);  // the declaration moved down a line
  EXPECT_EQ(update_one_file(workspace, a), Update::Unchanged);
  dir.write("p/a.sv", "module a2; endmodule\n");
  EXPECT_EQ(update_one_file(workspace, a), Update::Changed);
  EXPECT_EQ(workspace.index().units("a").size(), 0u);
  EXPECT_EQ(workspace.index().units("a2").size(), 1u);

  std::filesystem::remove(dir.absolute("p/a.sv"));
  EXPECT_EQ(update_one_file(workspace, a), Update::Changed);
  EXPECT_EQ(workspace.index().facts_for(a), nullptr);
  EXPECT_TRUE(workspace.candidates.words_of(a)->empty());
  EXPECT_EQ(update_one_file(workspace, a), Update::NotTracked);

  // A file on disk joins only by a scan; an open document joins at once.
  dir.write("p/c.sv", "module c; endmodule\n");
  const base::Path c(dir.absolute("p/c.sv"));
  EXPECT_EQ(update_one_file(workspace, c), Update::NotTracked);
  workspace.install_document("file:///c", Document::analysed(c, "module c2; endmodule\n", workspace.index()));
  EXPECT_EQ(update_one_file(workspace, c), Update::Changed);
  EXPECT_EQ(workspace.index().units("c2").size(), 1u);
}

TEST(Incremental, AnOpenDocumentFollowsTheIndex) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"p/b.sv", "module b; a u(); endmodule\n"}});
  Workspace workspace;
  over(workspace, dir);
  const base::Path b(dir.absolute("p/b.sv"));
  workspace.install_document("file:///b", Document::analysed(b, "module b; a u(); endmodule\n", workspace.index()));
  scan_all(workspace);
  Document& document = *workspace.document("file:///b");
  document.colours_moved = false;
  dir.write("p/a.sv", "package a; endpackage\n");
  EXPECT_EQ(update_one_file(workspace, base::Path(dir.absolute("p/a.sv"))), Update::Changed);
  EXPECT_TRUE(document.colours_moved);
}

// A buffer that stops standing for its file, closed or grown large, leaves the file to the disk or to another buffer
// of it; a file outside the scope that was indexed only because it was open leaves the index.
TEST(Incremental, HandingABufferBack) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"}, {"out/o.sv", "module o; endmodule\n"}});
  Workspace workspace;
  over(workspace, dir);
  scan_all(workspace);
  const base::Path a(dir.absolute("p/a.sv")), o(dir.absolute("out/o.sv"));
  workspace.install_document("file:///a", Document::analysed(a, "module a_buffer; endmodule\n", workspace.index()));
  for (const char* uri : {"file:///o", "file:///o_again"}) {
    workspace.install_document(uri, Document::analysed(o, "module o_buffer; endmodule\n", workspace.index()));
  }
  ASSERT_EQ(index_buffer(workspace, a), Update::Changed);
  ASSERT_EQ(update_one_file(workspace, o), Update::Changed);

  workspace.close_document("file:///a");
  EXPECT_EQ(hand_back(workspace, "file:///a", a), Update::Changed);
  EXPECT_EQ(workspace.index().units("a").size(), 1u);
  EXPECT_EQ(workspace.index().units("a_buffer").size(), 0u);

  workspace.close_document("file:///o");
  EXPECT_EQ(hand_back(workspace, "file:///o", o), Update::Unchanged) << "another buffer of the file holds it";
  EXPECT_EQ(workspace.index().units("o_buffer").size(), 1u);
  workspace.close_document("file:///o_again");
  EXPECT_EQ(hand_back(workspace, "file:///o_again", o), Update::Changed);
  EXPECT_EQ(workspace.index().facts_for(o), nullptr);
  EXPECT_EQ(hand_back(workspace, "file:///o_again", o), Update::NotTracked);
}

// An index kept up to date one file at a time answers as one built afresh from the same files.
TEST(Incremental, FileByFileEqualsAFreshScan) {
  const std::vector<std::string> names = {"alu", "core", "fifo", "top", "bus"};
  std::mt19937 random(12);
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  const auto some_text = [&] {
    std::string text;
    const std::size_t units = pick(3);
    for (std::size_t unit = 0; unit < units; ++unit) {
      text +=
          (pick(4) == 0 ? "package " : "module ") + names[pick(names.size())] + "_u" + std::to_string(pick(3)) + ";\n";
      if (pick(2)) text += "  " + names[pick(names.size())] + "_u0 i" + std::to_string(unit) + "();\n";
      text += "  wire " + names[pick(names.size())] + ";\n";
      text += text.starts_with("package") && unit == 0 ? "endpackage\n" : "endmodule\n";
    }
    if (pick(3) == 0) text += "`define " + names[pick(names.size())] + "_W 4\n";
    if (pick(3) == 0) text += "package p" + std::to_string(pick(3)) + "; endpackage\n";
    if (pick(3) == 0) text += "module m; import p" + std::to_string(pick(3)) + "::*; endmodule\n";
    if (pick(3) == 0) text += "`include \"f" + std::to_string(pick(8)) + ".sv\"\n";
    return text;
  };

  support::TempDir dir;
  for (int file = 0; file < 8; ++file) dir.write("p/f" + std::to_string(file) + ".sv", some_text());
  Workspace kept;
  over(kept, dir);
  scan_all(kept);
  kept.census();  // kept in step from now on
  for (int round = 0; round < 60; ++round) {
    const std::string file = "p/f" + std::to_string(pick(8)) + ".sv";
    if (pick(6) == 0) {
      std::filesystem::remove(dir.absolute(file));
    } else if (std::filesystem::exists(dir.absolute(file))) {
      dir.write(file, some_text());
    } else {
      continue;  // a new file joins only by a scan
    }
    update_one_file(kept, base::Path(dir.absolute(file)));

    Workspace fresh;
    over(fresh, dir);
    scan_all(fresh);
    ASSERT_EQ(live(kept), live(fresh)) << "round " << round;
    ASSERT_EQ(answers(kept), answers(fresh)) << "round " << round;
    ASSERT_EQ(kept.candidates.words(), fresh.candidates.words()) << "round " << round;
    ASSERT_EQ(kept.candidates.units(), fresh.candidates.units()) << "round " << round;
    ASSERT_EQ(kept.candidates.unit_names(), fresh.candidates.unit_names()) << "round " << round;
    ASSERT_EQ(kept.candidates.all_macros(), fresh.candidates.all_macros()) << "round " << round;
    ASSERT_TRUE(kept.census() == fresh.census()) << "round " << round;
  }
  // A scan changes the census as it changes the index.
  for (int file = 0; file < 8; ++file) dir.write("p/f" + std::to_string(file) + ".sv", some_text());
  scan_all(kept);
  Workspace fresh;
  over(fresh, dir);
  scan_all(fresh);
  EXPECT_TRUE(kept.census() == fresh.census());
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

TEST(Incremental, ClosingDuringAScan) {
  support::TempDir dir({{"p/a.sv", "module a; endmodule\n"},
                        {"p/b.sv", "module b; endmodule\n"},
                        {"far/x.sv", "module x; endmodule\n"}});
  Workspace workspace;
  over(workspace, dir);
  const auto open = [&](const std::string& uri, const std::string& path, std::string text, bool large = false) {
    const base::Path file(dir.absolute(path));
    workspace.install_document(uri, large ? Document::large_file(file, std::move(text))
                                          : Document::analysed(file, std::move(text), workspace.index()));
  };
  open("file:///a", "p/a.sv", "module a; endmodule\n");
  open("file:///b", "p/b.sv", "module b2; endmodule\n");
  open("file:///x", "far/x.sv", "module x; endmodule\n");
  open("file:///big", "far/x.sv", "module x; endmodule\n", true);
  EXPECT_FALSE(closing_affects_running_scan(workspace, "file:///a"));  // the buffer equals the disk
  EXPECT_TRUE(closing_affects_running_scan(workspace, "file:///b"));   // unsaved edits
  EXPECT_TRUE(closing_affects_running_scan(workspace, "file:///x"));   // outside the scope, and another buffer
  workspace.close_document("file:///x");
  EXPECT_FALSE(closing_affects_running_scan(workspace, "file:///big"));  // large and outside
  EXPECT_FALSE(closing_affects_running_scan(workspace, "file:///none"));

  workspace.absorbed.record(base::Path(dir.absolute("p/a.sv")));
  EXPECT_TRUE(closing_affects_running_scan(workspace, "file:///a"));  // the scan took it from the buffer
}

}  // namespace
}  // namespace tarvex_server::state
