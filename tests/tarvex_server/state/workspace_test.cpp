#include "tarvex_server/state/workspace.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace tarvex_server::state {
namespace {

using vlog_semantic::workspace::analyzed_facts;

void open(Workspace& workspace, const std::string& uri, const std::string& path,
          std::string text = "module m; endmodule\n") {
  workspace.install_document(uri, Document::analysed(base::Path(path), std::move(text), workspace.index()));
}

std::string uri_of(const Workspace& workspace, const base::Path& path) {
  const auto found = workspace.open_document_for_path(path);
  return found ? std::string(found->uri) : "none";
}

TEST(Workspace, FindsTheDocumentOfAPath) {
  support::TempDir dir({{"rtl/top.sv", "module top; endmodule\n"}});
  dir.link("a_link.sv", dir.absolute("rtl/top.sv"));
  dir.link("b_link.sv", dir.absolute("rtl/top.sv"));
  Workspace workspace;
  open(workspace, "file:///b", dir.absolute("b_link.sv"));
  // Through the file system: the only document on the file.
  EXPECT_EQ(uri_of(workspace, base::Path(dir.absolute("rtl/top.sv"))), "file:///b");
  open(workspace, "file:///a", dir.absolute("a_link.sv"));
  // Of two, the least path.
  EXPECT_EQ(uri_of(workspace, base::Path(dir.absolute("rtl/top.sv"))), "file:///a");
  // The same spelling first, without the file system.
  EXPECT_EQ(uri_of(workspace, base::Path(dir.absolute("b_link.sv"))), "file:///b");
  // A case-only variant names nothing.
  EXPECT_EQ(uri_of(workspace, base::Path(dir.absolute("rtl/TOP.sv"))), "none");

  EXPECT_TRUE(workspace.has_other_document_for("file:///a", base::Path(dir.absolute("rtl/top.sv"))));
  workspace.close_document("file:///b");
  EXPECT_FALSE(workspace.has_other_document_for("file:///a", base::Path(dir.absolute("a_link.sv"))));
  // Asked for a document that is closed already, the one left open is another.
  EXPECT_TRUE(workspace.has_other_document_for("file:///b", base::Path(dir.absolute("a_link.sv"))));
  EXPECT_EQ(workspace.open_uris(), std::vector<std::string>{"file:///a"});
  EXPECT_EQ(workspace.opened, std::vector<base::Path>{base::Path(dir.absolute("."))});
}

TEST(Workspace, IndexEntryOfAnotherSpelling) {
  support::TempDir dir({{"rtl/top.sv", "module top; endmodule\n"}});
  dir.link("b.sv", dir.absolute("rtl/top.sv"));
  dir.link("c.sv", dir.absolute("rtl/top.sv"));
  Workspace workspace;
  workspace.index().absorb({analyzed_facts(base::Path(dir.absolute("rtl/top.sv")), "module top; endmodule\n").facts,
                            analyzed_facts(base::Path(dir.absolute("b.sv")), "module top; endmodule\n").facts});
  const auto path_of = [&](const std::string& path) -> std::string {
    const auto file = workspace.index_file_id(base::Path(dir.absolute(path)));
    return file ? workspace.index().path_of(*file)->bytes() : "none";
  };
  EXPECT_EQ(path_of("rtl/top.sv"), dir.absolute("rtl/top.sv"));
  // The first alias in index order: b.sv sorts before rtl/top.sv.
  EXPECT_EQ(path_of("c.sv"), dir.absolute("b.sv"));
  EXPECT_EQ(path_of("rtl/TOP.sv"), "none");
  EXPECT_EQ(path_of("missing.sv"), "none");
}

TEST(Workspace, CurrentTextPrefersTheBufferAndCapsTheDisk) {
  support::TempDir dir({{"big.sv", std::string(3000, ' ')}, {"bad.sv", "\xff\xfe"}});
  Workspace workspace;
  workspace.settings.max_file_size = 1000;
  const base::Path big(dir.absolute("big.sv"));
  EXPECT_EQ(workspace.current_text(big), std::nullopt);
  EXPECT_EQ(workspace.current_text(base::Path(dir.absolute("bad.sv"))), std::nullopt);
  workspace.settings.max_file_size = 0;
  EXPECT_EQ(workspace.current_text(big)->size(), 3000u);
  workspace.settings.max_file_size = 1000;
  open(workspace, "file:///big", big.bytes(), "module big; endmodule\n");
  EXPECT_EQ(workspace.current_text(big), "module big; endmodule\n");
  EXPECT_EQ(workspace.file_view(big), nullptr);
  workspace.close_document("file:///big");
  ASSERT_NE(workspace.file_view(big), nullptr);
  EXPECT_EQ(workspace.file_view(big)->text.size(), 3000u);
}

TEST(Workspace, AnalysisOfABufferEqualsThatOfItsText) {
  Workspace workspace;
  const std::string text = "`define W 4\nmodule m(input [`W-1:0] a); child u(.a); endmodule\n";
  open(workspace, "file:///m", "/p/m.sv", text);
  const auto analysis = workspace.analysis_of(base::Path("/p/m.sv"));
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->facts, analyzed_facts(base::Path("/p/m.sv"), text).facts);
  EXPECT_EQ(analysis->words, analysis->facts.words);
  EXPECT_FALSE(workspace.analysis_of(base::Path("/p/other.sv")));
}

TEST(FileViews, KeepsAtMostFourWithinEightMebibytes) {
  constexpr std::size_t MiB = 1 << 20;
  struct Case {
    std::vector<std::size_t> sizes;  // in MiB, in the order read
    std::vector<std::size_t> kept;   // the most recent first
  };
  const std::vector<Case> cases = {
      {{3, 2, 2, 1}, {1, 2, 2, 3}},
      {{5, 2, 2}, {2, 2}},
      {{1, 1, 9}, {9}},
      {{1, 1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case& test : cases) {
    FileViews views;
    int name = 0;
    for (const std::size_t size : test.sizes) {
      views.insert(std::make_shared<const FileView>(base::Path(std::to_string(name++)), std::string(size * MiB, ' ')));
    }
    std::vector<std::size_t> kept;
    for (const SharedView& view : views.views()) kept.push_back(view->text.size() / MiB);
    EXPECT_EQ(kept, test.kept);
  }

  FileViews views;
  for (const char* name : {"a", "b", "c", "d"}) views.insert(std::make_shared<const FileView>(base::Path(name), "x"));
  ASSERT_NE(views.find(base::Path("a")), nullptr);
  std::vector<std::string> order;
  for (const SharedView& view : views.views()) order.push_back(view->path.bytes());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "c", "b"}));
  views.forget(base::Path("d"));
  EXPECT_EQ(views.views().size(), 3u);
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

// Editors drop a leading byte order mark: positions in a file read from disk do not count it.
TEST(FileViews, AByteOrderMarkTakesNoColumn) {
  const FileView view(base::Path("a.sv"), "\xEF\xBB\xBFmodule m; endmodule\nwire w;\n");
  EXPECT_EQ(view.position(3), (vlog_parser::Utf16Position{0, 0}));
  EXPECT_EQ(view.position(10), (vlog_parser::Utf16Position{0, 7}));
  EXPECT_EQ(view.position(24), (vlog_parser::Utf16Position{1, 1}));  // the next line keeps its columns
  const auto facts = vlog_semantic::workspace::analyzed_facts(base::Path("a.sv"), view.text).facts;
  ASSERT_EQ(facts.units.size(), 1u);
  EXPECT_EQ(facts.units[0].lines.positions->name_start, (vlog_parser::Utf16Position{0, 7}));
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

TEST(Workspace, RemembersTheDocumentsIdentitiesUntilTold) {
  support::TempDir dir({{"one.sv", ""}, {"two.sv", ""}});
  dir.link("link.sv", dir.absolute("one.sv"));
  Workspace workspace;
  workspace.install_document("file:///link",
                             Document::analysed(base::Path(dir.absolute("link.sv")), "", workspace.index()));
  EXPECT_TRUE(workspace.open_document_for_path(base::Path(dir.absolute("one.sv"))));
  std::filesystem::remove(dir.absolute("link.sv"));
  dir.link("link.sv", dir.absolute("two.sv"));
  EXPECT_TRUE(workspace.open_document_for_path(base::Path(dir.absolute("one.sv"))));  // as the request began
  workspace.forget_identities();
  EXPECT_FALSE(workspace.open_document_for_path(base::Path(dir.absolute("one.sv"))));
  EXPECT_TRUE(workspace.open_document_for_path(base::Path(dir.absolute("two.sv"))));
}

}  // namespace
}  // namespace tarvex_server::state
