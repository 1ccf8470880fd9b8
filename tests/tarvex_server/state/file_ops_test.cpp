#include "tarvex_server/state/file_ops.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex_server/state/scan.hpp"
#include "tarvex_server/state/sources.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_server/state/scan_all.hpp"

namespace tarvex_server::state {
namespace {

std::string uri(const support::TempDir& dir, const std::string& path) {
  return protocol::uri::path_to_uri(base::Path(dir.absolute(path)))->text();
}

// The new names the edits write, by file, in order.
std::map<std::string, std::vector<std::string>> names(const support::TempDir& dir, const file_ops::RenameEdits& edits) {
  std::map<std::string, std::vector<std::string>> written;
  for (const auto& [target, changes] : edits.changes) {
    const std::string path = file_ops::path_of(target)->strip_prefix(base::Path(dir.absolute("")))->bytes();
    for (const auto& change : changes) written[path].push_back(change.new_text);
  }
  return written;
}

TEST(FileOps, PathsOfUrisAndWhereRenamedPathsGo) {
  EXPECT_EQ(file_ops::path_of("file:///p/a/../b.sv"), base::Path("/p/b.sv"));
  EXPECT_EQ(file_ops::path_of("untitled:1"), std::nullopt);
  EXPECT_EQ(file_ops::renamed(std::vector<file_ops::FileRename>{{"file:///p/a.sv", "untitled:2"}}),
            std::vector<base::Path>{base::Path("/p/a.sv")});
  EXPECT_EQ(file_ops::mapped(base::Path("/p/rtl"), base::Path("/q"), base::Path("/p/rtl/x/a.sv")),
            base::Path("/q/x/a.sv"));
  EXPECT_EQ(file_ops::mapped(base::Path("/p/rtl"), base::Path("/q"), base::Path("/p/rtl2/a.sv")), std::nullopt);
  EXPECT_EQ(file_ops::spelling_of(base::Path("sub\\a.svh")), "sub/a.svh");
  EXPECT_EQ(file_ops::spelling_of(base::Path("")), std::nullopt);
}

TEST(FileOps, CandidatesFewestSlashesFirstThenRelative) {
  IncludeGraph graph;
  graph.absorb_includes({base::Path("/p/inc"), base::Path("/p/inc/sub")}, {}, {});
  const auto quoted = *includes::include_on_line("`include \"a.svh\"", 0);
  const auto angled = *includes::include_on_line("`include <a.svh>", 0);
  EXPECT_EQ(file_ops::candidate_spellings(graph, quoted, base::Path("/p/inc/sub/a.svh"), base::Path("/p/src/top.sv")),
            (std::vector<std::string>{"a.svh", "sub/a.svh", "../inc/sub/a.svh"}));
  EXPECT_EQ(file_ops::candidate_spellings(graph, angled, base::Path("/p/inc/sub/a.svh"), base::Path("/p/src/top.sv")),
            (std::vector<std::string>{"a.svh", "sub/a.svh"}));
  EXPECT_EQ(file_ops::candidate_spellings(graph, quoted, base::Path("/p/src/x/a.svh"), base::Path("/p/src/top.sv")),
            (std::vector<std::string>{"x/a.svh", "x/a.svh"}));
}

TEST(FileOps, RenamesRespellTheDirectivesThatWouldBreak) {
  support::TempDir dir({{"p/files.f", "+incdir+inc\nrtl/top.sv\nother/o.sv\nrtl/a.vh\n"},
                        {"p/rtl/top.sv", "`include \"a.vh\"\nmodule top; endmodule\n"},
                        {"p/rtl/a.vh", "`define A 1\n"},
                        {"p/inc/g.vh", "`define G 1\n"},
                        {"p/other/o.sv", "`include <g.vh>\n`include \"../rtl/a.vh\"\nmodule o; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.filelist = base::Path("files.f");
  scan_all(workspace);

  // A header renamed beside its includer: the quoted name follows it.
  auto edits = file_ops::will_rename(
      workspace, std::vector<file_ops::FileRename>{{uri(dir, "p/rtl/a.vh"), uri(dir, "p/rtl/b.vh")}});
  EXPECT_EQ(names(dir, edits), (std::map<std::string, std::vector<std::string>>{{"p/other/o.sv", {"../rtl/b.vh"}},
                                                                                {"p/rtl/top.sv", {"b.vh"}}}));
  EXPECT_TRUE(edits.warnings.empty());

  // A header moved out of every include directory: an angle-bracket directive cannot follow it.
  edits = file_ops::will_rename(
      workspace, std::vector<file_ops::FileRename>{{uri(dir, "p/inc/g.vh"), uri(dir, "p/elsewhere/g.vh")}});
  EXPECT_TRUE(edits.changes.empty());
  ASSERT_EQ(edits.warnings.size(), 1u);
  EXPECT_EQ(edits.warnings[0], dir.absolute("p/other/o.sv") + ":1: `include <g.vh> still names the old location — " +
                                   "no include path reaches " + dir.absolute("p/elsewhere/g.vh") +
                                   ", so it was left unchanged");

  // The includer moves, its header stays.
  edits = file_ops::will_rename(
      workspace, std::vector<file_ops::FileRename>{{uri(dir, "p/rtl/top.sv"), uri(dir, "p/rtl/deep/top.sv")}});
  EXPECT_EQ(names(dir, edits), (std::map<std::string, std::vector<std::string>>{{"p/rtl/top.sv", {"../a.vh"}}}));

  // A whole directory moves.
  edits = file_ops::will_rename(workspace, std::vector<file_ops::FileRename>{{uri(dir, "p/rtl"), uri(dir, "p/hw")}});
  EXPECT_EQ(names(dir, edits), (std::map<std::string, std::vector<std::string>>{{"p/other/o.sv", {"../hw/a.vh"}}}));

  // A file of another kind is no reason for edits.
  dir.write("p/notes.txt", "");
  edits = file_ops::will_rename(workspace,
                                std::vector<file_ops::FileRename>{{uri(dir, "p/notes.txt"), uri(dir, "p/n.txt")}});
  EXPECT_TRUE(edits.changes.empty() && edits.warnings.empty());
}

TEST(FileOps, ALargeBufferThatDiffersFromItsFileIsNotEdited) {
  support::TempDir dir({{"p/top.sv", "`include \"a.vh\"\n"}, {"p/a.vh", ""}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.max_file_size = 0;
  scan_all(workspace);
  workspace.install_document(uri(dir, "p/top.sv"),
                             Document::large_file(base::Path(dir.absolute("p/top.sv")), "\n`include \"a.vh\"\n"));
  const auto edits =
      file_ops::will_rename(workspace, std::vector<file_ops::FileRename>{{uri(dir, "p/a.vh"), uri(dir, "p/b.vh")}});
  EXPECT_TRUE(edits.changes.empty());
  ASSERT_EQ(edits.warnings.size(), 1u);
  EXPECT_TRUE(edits.warnings[0].ends_with("could not be addressed as a document; they were left unchanged"));
}

TEST(Sources, WholeProjectAndWhatAModuleReaches) {
  support::TempDir dir({{"p/child.sv", "module child; endmodule\n"},
                        {"p/top.sv", "module top; child u(); endmodule\n"},
                        {"p/other.sv", "module other; wire probe; endmodule\n"},
                        {"p/gone.sv", "module gone; endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  scan_all(workspace);
  workspace.install_document(
      uri(dir, "p/other.sv"),
      Document::analysed(base::Path(dir.absolute("p/other.sv")), "module other; endmodule\n", workspace.index()));
  std::filesystem::remove(dir.absolute("p/gone.sv"));
  const auto relative = [&](const std::vector<Source>& found) {
    std::vector<std::string> paths;
    for (const auto& [path, text] : found) paths.push_back(path.strip_prefix(base::Path(dir.absolute("")))->bytes());
    return paths;
  };
  const std::vector<Source> all = sources(workspace);
  EXPECT_EQ(relative(all), (std::vector<std::string>{"p/child.sv", "p/other.sv", "p/top.sv"}));
  EXPECT_EQ(all[1].second, "module other; endmodule\n");

  EXPECT_EQ(relative(module_sources_reaching(workspace, base::Path(dir.absolute("p/child.sv")), {"child"}, {})),
            (std::vector<std::string>{"p/child.sv", "p/other.sv", "p/top.sv"}));
  workspace.close_document(uri(dir, "p/other.sv"));
  EXPECT_EQ(relative(module_sources_reaching(workspace, base::Path(dir.absolute("p/gone.sv")), {}, {"probe", "u"})),
            (std::vector<std::string>{"p/other.sv"}));
}

}  // namespace
}  // namespace tarvex_server::state
