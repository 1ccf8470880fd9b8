#include "tarvex_server/features/nav.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using state::Document;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

TEST(CaretTest, MovesOntoTheNameItTouches) {
  struct Case {
    std::string_view text;
    std::uint32_t caret;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"abc", 0, 0},       // the start of the text
      {"abc", 1, 1},       // inside
      {"abc", 3, 2},       // just after the last letter, at the end of the text
      {"ab cd", 2, 1},     // just after a name, before a blank
      {"ab", 9, 9},        // past the end
      {"\\a[0] x", 5, 4},  // the blank that ends an escaped name
      {"a = b", 3, 3},     // a blank after a one-character operator
      {"a <= b", 4, 4},    // after a longer operator
      {"(a)", 2, 1},       // on a parenthesis right after a name
      {"x  ;", 2, 2},      // two blanks from the name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caret::symbol_offset(c.text, c.caret), c.expected) << c.text << " @" << c.caret;
  }
}

TEST(LocateTest, NamesAndLinesOfFiles) {
  support::TempDir dir{{"a.sv", "x\ny\nz"}};
  state::Workspace workspace;
  const base::Path path(dir.absolute("a.sv"));
  EXPECT_EQ(locate::line_number(workspace, path, 0), 1u);
  EXPECT_EQ(locate::line_number(workspace, path, 2), 2u);
  EXPECT_EQ(locate::line_number(workspace, path, 99), 3u);
  EXPECT_EQ(locate::line_number(workspace, base::Path(dir.absolute("gone.sv")), 0), std::nullopt);
  EXPECT_EQ(locate::display_name(path), "a.sv");
  EXPECT_EQ(locate::display_name(base::Path("/dir/")), "?");
  EXPECT_EQ(locate::display_name(base::Path(std::string("/dir/\xff.sv"))), "?");
}

TEST(HoverNamesTest, MacroNamesAndWholeWords) {
  EXPECT_EQ(hover::macro_name("`WIDTH"), "WIDTH");
  EXPECT_EQ(hover::macro_name("`M(a, b)"), "M");
  EXPECT_EQ(hover::macro_name("`"), std::nullopt);
  EXPECT_EQ(hover::macro_name("`(x)"), std::nullopt);
  EXPECT_TRUE(hover::spells_exactly("a bus b", 2, 5, "bus"));
  EXPECT_FALSE(hover::spells_exactly("a bus_b", 2, 5, "bus"));
  EXPECT_FALSE(hover::spells_exactly("a$bus b", 2, 5, "bus"));
  EXPECT_FALSE(hover::spells_exactly("bus", 2, 1, "bus"));
  EXPECT_FALSE(hover::spells_exactly("bus", 0, 9, "bus"));
  EXPECT_FALSE(hover::spells_exactly("\xc3\xa9x", 1, 3, "\xa9x"));  // inside a character
}

// A project on disk; `index` plays the scan, `open` the editor.
class NavTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }
  std::string uri(const std::string& name) const { return *locate::uri_of(path(name)); }

  // An edit of an open buffer reaches the index without touching the disk.
  void index(const std::string& name, const std::string& text, bool on_disk = true) {
    if (on_disk) dir.write(name, text);
    workspace.index().update_facts(vlog_semantic::workspace::analyzed_facts(path(name), text).facts);
    for (auto& [_, document] : workspace.documents()) document.refresh_overlay(workspace.index());
  }
  const Document& open(const std::string& name, const std::string& text) {
    return workspace.install_document(uri(name), Document::analysed(path(name), text, workspace.index()));
  }
  const Document& open_untitled(const std::string& uri, const std::string& text) {
    return workspace.install_document(uri, Document::analysed(std::nullopt, text, workspace.index()));
  }

  // The offset of the `nth` occurrence of `word` in `text`, plus `shift`.
  static std::uint32_t at(std::string_view text, std::string_view word, int nth = 0, std::uint32_t shift = 0) {
    std::size_t found = text.find(word);
    while (nth-- > 0) found = text.find(word, found + 1);
    return static_cast<std::uint32_t>(found) + shift;
  }

  // "file:line:start-end" for each location.
  std::vector<std::string> shown(const std::vector<Location>& locations) const {
    std::vector<std::string> texts;
    for (const Location& location : locations) {
      const std::string name = location.uri.substr(location.uri.rfind('/') + 1);
      EXPECT_EQ(location.start.line, location.end.line);
      texts.push_back(
          fmt::format("{}:{}:{}-{}", name, location.start.line, location.start.character, location.end.character));
    }
    return texts;
  }
};

TEST_F(NavTest, DefinitionOfLocalNames) {
  const std::string text =
      "module m(a, b);\n"
      "  input wire a, b;\n"
      "  wire w = a;\n"
      "  assign w = b;\n"
      "endmodule\n";
  open("m.sv", text);
  // A non-ANSI port answers its name in the body declaration first, then its name in the header.
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "= a", 0, 2))),
              ElementsAre("m.sv:1:13-14", "m.sv:0:9-10"));
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "= b", 0, 2))),
              ElementsAre("m.sv:1:16-17", "m.sv:0:12-13"));
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "w", 2))), ElementsAre("m.sv:2:7-8"));
  EXPECT_THAT(nav::definition(workspace, uri("m.sv"), at(text, "endmodule")), IsEmpty());
  EXPECT_THAT(nav::definition(workspace, uri("other.sv"), 0), IsEmpty());
}

TEST_F(NavTest, DefinitionOfMacrosTakesTheNewestDefine) {
  const std::string text =
      "`define W 1\n"
      "`define W 2\n"
      "`undef W\n"
      "module m; wire [`W:0] x = `OTHER; endmodule\n";
  index("defs.svh", "`define OTHER 3\n");
  index("more.svh", "`define OTHER 4\n");
  open("m.sv", text);
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "`W:", 0, 1))), ElementsAre("m.sv:1:8-9"));
  // Not defined in the document and reached by no include: every indexed define.
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "`OTHER", 0, 2))),
              ElementsAre("defs.svh:0:8-13", "more.svh:0:8-13"));
}

TEST_F(NavTest, DefinitionInAMacrosArgumentsIsNotTheMacro) {
  const std::string text =
      "`define CHECK(name, cond) initial name: assert (cond);\n"
      "module m #(parameter int Len = 4);\n"
      "  `CHECK(LenAtLeastTwo, Len >= 2)\n"
      "endmodule\n";
  open("m.sv", text);
  for (const int shift : {0, 1, 5}) {  // the backtick, the name's first and last letters
    EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "`CHECK(Len", 0, shift))),
                ElementsAre("m.sv:0:8-13"));
  }
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "Len >=", 0, 1))), Not(Contains("m.sv:0:8-13")));
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "LenAtLeastTwo"))), IsEmpty());
}

TEST_F(NavTest, DefinitionOfAnIncludedMacroAndOfTheIncludeItself) {
  index("defs.svh", "`define OTHER 3\n");
  index("more.svh", "`define OTHER 4\n");
  const std::string text = "`include \"defs.svh\"\nmodule m; wire x = `OTHER; endmodule\n";
  open("m.sv", text);
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "defs"))), ElementsAre("defs.svh:0:0-0"));
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "OTHER"))), ElementsAre("defs.svh:0:8-13"));
}

TEST_F(NavTest, DefinitionInClosedFilesCountsUtf16AfterAByteOrderMark) {
  // The emoji takes two UTF-16 units; the byte order mark none.
  index("pkg.sv", "\xEF\xBB\xBF/* \xF0\x9F\x98\x80 */ package p;\r\n  typedef logic [3:0] word_t;\r\nendpackage\r\n");
  const std::string text = "module m; import p::*; p::word_t a; word_t b; endmodule\n";
  open("m.sv", text);
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "p::", 1))), ElementsAre("pkg.sv:0:17-18"));
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "word_t", 1))), ElementsAre("pkg.sv:1:22-28"));
  // Once open, the buffer places it, also after an unsaved edit.
  const std::string edited = "\n\npackage p;\n  typedef logic [3:0] word_t;\nendpackage\n";
  open("pkg.sv", edited);
  index("pkg.sv", edited, false);
  EXPECT_THAT(shown(nav::definition(workspace, uri("m.sv"), at(text, "p::", 1))), ElementsAre("pkg.sv:2:8-9"));
}

// One file open under three URIs, through a linked folder and through a `..`, is one file of the answer, under
// the index's spelling, asked from any of them.
TEST_F(NavTest, ReferencesNameAFileOpenUnderSeveralUrisOnce) {
  const std::string leaf = "module leaf; endmodule\n";
  const std::string top = "module top;\n  leaf u_leaf ();\nendmodule\n";
  index("proj/leaf.sv", leaf);
  index("proj/top.sv", top);
  dir.write("proj/rtl/keep.sv", "");
  dir.link("alias", dir.absolute("proj"));
  for (const char* name : {"alias/leaf.sv", "proj/leaf.sv"}) open(name, leaf);
  for (const char* name : {"alias/top.sv", "proj/top.sv", "proj/rtl/../top.sv"}) open(name, top);
  const auto relative = [&](const std::vector<Location>& locations) {
    std::vector<std::string> texts;
    for (const Location& location : locations)
      texts.push_back(fmt::format("{}:{}", location.uri.substr(uri("").size()), location.start.line));
    return texts;
  };
  for (const char* name : {"alias/leaf.sv", "proj/leaf.sv"}) {
    EXPECT_THAT(relative(nav::references(workspace, uri(name), at(leaf, "leaf"), true)),
                ElementsAre("proj/leaf.sv:0", "proj/top.sv:1"))
        << name;
  }
  for (const char* name : {"alias/top.sv", "proj/top.sv", "proj/rtl/../top.sv"}) {
    EXPECT_THAT(relative(nav::references(workspace, uri(name), at(top, "leaf"), false)), ElementsAre("proj/top.sv:1"))
        << name;
  }
}

TEST_F(NavTest, ReferencesOfAModuleAcrossOpenAndClosedFiles) {
  const std::string leaf = "module leaf; endmodule\n";
  index("leaf.sv", leaf);
  index("a.sv", "module a; leaf u1(); leaf u2(); endmodule\n");
  index("b.sv", "module b;\n  leaf u();\nendmodule\n");
  const std::string c = "module c; leaf u(); endmodule\n";
  index("c.sv", c);
  // The buffer of c.sv moved its use; the posting of its old place does not count.
  open("c.sv", "module c;\n\n  leaf u();\nendmodule\n");
  open("leaf.sv", leaf);
  EXPECT_THAT(shown(nav::references(workspace, uri("leaf.sv"), at(leaf, "leaf"), false)),
              ElementsAre("a.sv:0:10-14", "a.sv:0:21-25", "b.sv:1:2-6", "c.sv:2:2-6"));
  EXPECT_THAT(shown(nav::references(workspace, uri("leaf.sv"), at(leaf, "leaf"), true)),
              ElementsAre("a.sv:0:10-14", "a.sv:0:21-25", "b.sv:1:2-6", "c.sv:2:2-6", "leaf.sv:0:7-11"));
  // b.sv changed on disk since it was indexed: its stale posting no longer spells the name.
  dir.write("b.sv", "module b;\n  leaf_x u();\nendmodule\n");
  EXPECT_THAT(shown(nav::references(workspace, uri("leaf.sv"), at(leaf, "leaf"), false)),
              ElementsAre("a.sv:0:10-14", "a.sv:0:21-25", "c.sv:2:2-6"));
}

TEST_F(NavTest, ReferencesFromAUseInAnotherFile) {
  index("leaf.sv", "module leaf; endmodule\n");
  const std::string a = "module a; leaf u1(); endmodule\n";
  index("a.sv", a);
  index("b.sv", "module b; leaf u(); endmodule\n");
  open("a.sv", a);
  EXPECT_THAT(shown(nav::references(workspace, uri("a.sv"), at(a, "leaf"), true)),
              ElementsAre("a.sv:0:10-14", "b.sv:0:10-14", "leaf.sv:0:7-11"));
}

// Two files declare `leaf`: the answer keeps to the document, and says which declarations it would not choose
// between, from the use and from either declaration; a module declared once has nothing to say.
TEST_F(NavTest, ReferencesOfAModuleTwoFilesDeclareSayWhyNoOtherFileIsListed) {
  const std::string leaf = "module leaf (input logic clk_i);\nendmodule\n";
  index("a/leaf.sv", leaf);
  index("b/leaf.sv", leaf);
  const std::string top = "module top (input logic clk_i);\n  leaf u_leaf (.clk_i);\nendmodule\n";
  index("c/top.sv", top);
  open("c/top.sv", top);
  open("a/leaf.sv", leaf);
  EXPECT_THAT(nav::references(workspace, uri("c/top.sv"), at(top, "leaf"), true), IsEmpty());
  const auto declared = [&](const std::string& file, std::uint32_t offset) {
    std::vector<std::string> texts;
    if (const auto unlisted = nav::unlisted_uses(workspace, uri(file), offset)) {
      for (const nav::Declared& declaration : unlisted->declarations)
        texts.push_back(fmt::format("{} {}:{}", unlisted->name, declaration.path.display(), declaration.line));
    }
    return texts;
  };
  const std::vector<std::string> both = {"leaf " + path("a/leaf.sv").display() + ":1",
                                         "leaf " + path("b/leaf.sv").display() + ":1"};
  EXPECT_EQ(declared("c/top.sv", at(top, "leaf")), both);
  EXPECT_EQ(declared("a/leaf.sv", at(leaf, "leaf")), both);
  EXPECT_THAT(declared("c/top.sv", at(top, "top")), IsEmpty());
  EXPECT_THAT(declared("c/top.sv", at(top, "clk_i")), IsEmpty());
}

TEST_F(NavTest, LocalAnswers) {
  const std::string text =
      "module m;\n"
      "  always_comb begin\n"
      "    logic t;\n"
      "    t = 1;\n"
      "    t = t;\n"
      "  end\n"
      "endmodule\n";
  open_untitled("untitled:1", text);
  EXPECT_THAT(shown(nav::references(workspace, "untitled:1", at(text, "t;", 1), false)),
              ElementsAre("untitled:1:3:4-5", "untitled:1:4:4-5", "untitled:1:4:8-9"));
  EXPECT_THAT(shown(nav::references(workspace, "untitled:1", at(text, "t;", 0), true)),
              ElementsAre("untitled:1:2:10-11", "untitled:1:3:4-5", "untitled:1:4:4-5", "untitled:1:4:8-9"));
  EXPECT_THAT(nav::references(workspace, "untitled:1", at(text, "always"), true), IsEmpty());
}

TEST_F(NavTest, AnswersOnBrokenTextAndEveryCaret) {
  const std::string texts[] = {
      "module m(input a; wire w = a",   // half-typed
      "module m; string s = \"open\n",  // does not lex
      "`define M(a) a\nmodule m; `M(",  // an unfinished macro use
      "",
  };
  for (const std::string& text : texts) {
    open("broken.sv", text);
    for (std::uint32_t caret = 0; caret <= text.size() + 1; ++caret) {
      const std::uint32_t offset = caret::symbol_offset(text, caret);
      nav::definition(workspace, uri("broken.sv"), offset);
      nav::references(workspace, uri("broken.sv"), offset, true);
    }
  }
  EXPECT_THAT(nav::references(workspace, uri("vanished.sv"), 0, true), IsEmpty());
}

}  // namespace
}  // namespace tarvex_server::features
