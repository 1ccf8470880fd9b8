#include "tarvex_server/features/ports.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/path.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::ports {
namespace {

using vlog_refactor::FileEdits;

FileEdits rename_at(const base::Path& path, std::uint32_t start, std::uint32_t end) {
  return {path, {{.range = {start, end}, .new_text = "b"}}};
}

class EncodeEdit : public testing::Test {
 protected:
  support::TempDir dir{{"open.sv", "module a;\nendmodule\n"}, {"closed.sv", "\xEF\xBB\xBFmodule a;\nendmodule\n"}};
  base::Path open_path{dir.absolute("open.sv")};
  base::Path closed_path{dir.absolute("closed.sv")};
  std::string open_uri = "file://" + dir.absolute("open.sv");
  state::Workspace workspace;

  void open(const std::string& text) {
    state::Document document = state::Document::analysed(open_path, text, workspace.index());
    document.version = 7;
    workspace.install_document(open_uri, std::move(document));
  }
};

// The closed file starts with a byte order mark, which the editor does not count: `a` is at column 7 of line 0.
TEST_F(EncodeEdit, AddressesEachFileOnTheTextItWasPlannedOn) {
  open("module a;\nendmodule\n");
  const Sources sources{{closed_path, "\xEF\xBB\xBFmodule a;\nendmodule\n"}, {open_path, "module a;\nendmodule\n"}};
  const std::vector<FileEdits> files{rename_at(closed_path, 10, 11), rename_at(open_path, 7, 8)};

  const base::Result<WorkspaceEdit> versioned = encode_edit(workspace, files, sources, true);
  ASSERT_TRUE(versioned) << versioned.error();
  ASSERT_TRUE(versioned->versioned);
  ASSERT_EQ(versioned->files.size(), 2u);
  EXPECT_EQ(versioned->files[0].uri, "file://" + dir.absolute("closed.sv")) << "sorted by URI";
  EXPECT_EQ(versioned->files[0].version, std::nullopt);
  EXPECT_EQ(versioned->files[0].edits[0].range.start, (Utf16Position{0, 7}));
  EXPECT_EQ(versioned->files[1].uri, open_uri);
  EXPECT_EQ(versioned->files[1].version, 7);
  EXPECT_EQ(versioned->files[1].edits[0].range.start, (Utf16Position{0, 7}));

  const base::Result<WorkspaceEdit> plain = encode_edit(workspace, files, sources, false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->versioned);
}

// A file named twice: an unversioned edit can hold one list a URI, the later; a versioned one keeps both in order.
TEST_F(EncodeEdit, AFileNamedTwiceKeepsItsLaterListUnlessVersioned) {
  open("module a;\nendmodule\n");
  const Sources sources{{closed_path, "\xEF\xBB\xBFmodule a;\nendmodule\n"}, {open_path, "module a;\nendmodule\n"}};
  const std::vector<FileEdits> files{rename_at(closed_path, 10, 11), rename_at(open_path, 7, 8),
                                     rename_at(closed_path, 13, 14)};

  const base::Result<WorkspaceEdit> plain = encode_edit(workspace, files, sources, false);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_EQ(plain->files.size(), 2u);
  EXPECT_EQ(plain->files[0].uri, "file://" + dir.absolute("closed.sv"));
  EXPECT_EQ(plain->files[0].edits[0].range.start, (Utf16Position{1, 0})) << "the later list";
  EXPECT_EQ(plain->files[1].uri, open_uri);

  const base::Result<WorkspaceEdit> versioned = encode_edit(workspace, files, sources, true);
  ASSERT_TRUE(versioned) << versioned.error();
  ASSERT_EQ(versioned->files.size(), 3u);
  EXPECT_EQ(versioned->files[0].edits[0].range.start, (Utf16Position{0, 7}));
  EXPECT_EQ(versioned->files[1].edits[0].range.start, (Utf16Position{1, 0}));
  EXPECT_EQ(versioned->files[2].uri, open_uri);
}

// The buffer changed after the refactoring read it: its edits would land in the wrong places.
TEST_F(EncodeEdit, RefusesABufferThatNoLongerHoldsThePlannedText) {
  open("// new first line\nmodule a;\nendmodule\n");
  const Sources sources{{open_path, "module a;\nendmodule\n"}};
  const std::vector<FileEdits> files{rename_at(open_path, 7, 8)};
  const base::Result<WorkspaceEdit> encoded = encode_edit(workspace, files, sources, true);
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error(), "tarvex could not address " + open_path.display() + " as a document; no edits were made.");
}

// Port actions at a caret read the files of its module through an index kept from the last request. As the document
// is typed in, a closed file changes and the caret moves, each answer is the one a server just started gives.
TEST(CaretActions, AnswerAsAFreshServerWould) {
  const std::string child = "module child (input a, input b);\nendmodule\n";
  support::TempDir dir{{"child.sv", child},
                       {"top.sv", "module top;\n  wire x, y;\n  child u (.a(x), .b(y));\nendmodule\n"},
                       {"other.sv", "module other;\n  wire p;\n  child v (.a(p), .b(p));\nendmodule\n"}};
  const base::Path path(dir.absolute("child.sv"));
  const std::string uri = "file://" + dir.absolute("child.sv");
  const auto indexed = [&] {
    auto workspace = std::make_unique<state::Workspace>();
    std::vector<vlog_semantic::workspace::FileFacts> facts;
    for (const char* name : {"child.sv", "other.sv", "top.sv"}) {
      facts.push_back(vlog_semantic::workspace::analyzed_facts(base::Path(dir.absolute(name)), dir.read(name)).facts);
    }
    workspace->absorb(std::move(facts), {});
    return workspace;
  };
  const auto type = [&](state::Workspace& workspace, const std::string& text) {
    workspace.install_document(uri, state::Document::analysed(path, text, workspace.index()));
  };
  const auto answer = [&](const state::Workspace& workspace, std::string_view port) {
    const auto offset = static_cast<std::uint32_t>(workspace.document(uri)->text().find(port));
    std::vector<std::pair<std::string, std::vector<FileChange>>> out;
    for (Action& action : code_actions_for(workspace, uri, offset, false)) {
      out.emplace_back(std::move(action.title), std::move(action.edit.files));
    }
    return out;
  };
  const std::unique_ptr<state::Workspace> kept = indexed();
  std::string typed = child;
  const auto expect_as_fresh = [&](std::string_view port, std::size_t count) {
    const auto answered = answer(*kept, port);
    EXPECT_TRUE(kept->caret_index().indexed_from(path, typed)) << "the kept index was read";
    const std::unique_ptr<state::Workspace> fresh = indexed();
    type(*fresh, typed);
    EXPECT_EQ(answered, answer(*fresh, port));
    EXPECT_EQ(answered.size(), count);
  };

  type(*kept, typed);
  expect_as_fresh("b)", 1);
  typed = "module child (input a, input b, input c);\nendmodule\n";
  type(*kept, typed);
  expect_as_fresh("b,", 1);
  dir.write("other.sv", "module other;\n  wire p;\n  child v (.a(p), .b(p), .c(p));\nendmodule\n");
  kept->forget_views();
  expect_as_fresh("c)", 1);
  expect_as_fresh("a,", 1);
}

TEST(SameAction, ComparesTitlesWithoutTheirClosingCount) {
  EXPECT_TRUE(same_action("tarvex: remove port `a` (updates 2 instantiations)",
                          "tarvex: remove port `a` (updates 3 instantiations)"));
  EXPECT_FALSE(same_action("tarvex: remove port `a` (no instantiation in scope)",
                           "tarvex: remove port `b` (no instantiation in scope)"));
  EXPECT_FALSE(same_action("tarvex: connect 2 missing ports", "tarvex: connect 3 missing ports"));
}

}  // namespace
}  // namespace tarvex_server::features::ports
