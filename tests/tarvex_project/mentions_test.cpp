#include "tarvex_project/mentions.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vlog_parser/parser.hpp"
#include "vlog_semantic/interface.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project {
namespace {

using testing::ElementsAre;
using vlog_semantic::workspace::analyzed_facts;
using vlog_semantic::workspace::FileFacts;

FileFacts facts(const std::string& path, const std::string& text) { return analyzed_facts(path, text).facts; }

WorkspaceIndex project() {
  return WorkspaceIndex({
      facts("/p/top.sv", "module top;\n  wire only_here;\n  leaf u (.a(shared));\nendmodule\n"),
      facts("/p/leaf.sv",
            "module leaf #(parameter W = 1) (input a, output b);\n  localparam L = 2;\n  wire shared;\nendmodule\n"),
      facts("/p/twice1.sv", "module twice; endmodule\n"),
      facts("/p/twice2.sv", "module twice; endmodule\n"),
      facts("/p/pkg.sv", "package pkg;\n  parameter P = 1;\n  typedef int t;\nendpackage\n"),
      facts("/p/gone.sv", "module gone; wire ghost; endmodule\n"),
  });
}

// Both ways of asking give the same answer for every file, whether the census is there or not.
TEST(IndexMentions, TellsWhatOtherLiveFilesMention) {
  WorkspaceIndex index = project();
  index.withdraw("/p/gone.sv");
  const Census census = Census::of(index);
  const std::optional<FileId> top = index.file_id("/p/top.sv");
  struct Case {
    std::optional<FileId> self;
    std::string name;
    bool expected;
  };
  const std::vector<Case> cases = {
      {top, "only_here", false},          // only in the file itself
      {std::nullopt, "only_here", true},  // a document outside the index counts every file
      {top, "shared", true},
      {top, "leaf", true},
      {index.file_id("/p/leaf.sv"), "leaf", true},
      {top, "ghost", false},  // only in a file marked removed
      {top, "Shared", false},
      {top, "twice", true},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(IndexMentions(index, each.self).mentioned_elsewhere(each.name), each.expected) << each.name;
    EXPECT_EQ(IndexMentions(index, each.self, &census).mentioned_elsewhere(each.name), each.expected) << each.name;
  }
}

TEST(IndexMentions, GivesTheInterfaceOfOneModuleOnly) {
  const WorkspaceIndex index = project();
  const IndexMentions oracle(index, index.file_id("/p/top.sv"));
  const std::optional<vlog_linter::ModuleInterface> leaf = oracle.module_interface("leaf");
  ASSERT_TRUE(leaf);
  EXPECT_THAT(leaf->ports, ElementsAre("a", "b"));
  EXPECT_THAT(leaf->parameters, ElementsAre("W")) << "a localparam cannot be overridden";
  EXPECT_FALSE(oracle.module_interface("twice")) << "two modules of one name";
  EXPECT_FALSE(oracle.module_interface("pkg")) << "a package is no module";
  EXPECT_FALSE(oracle.module_interface("nothing"));
  EXPECT_EQ(oracle.package_exports("pkg").kind, vlog_semantic::imports::ExportsKind::Names);
  EXPECT_THAT(oracle.package_exports("pkg").names, testing::UnorderedElementsAre("P", "t"));
}

std::optional<vlog_linter::ModuleInterface> sorted(std::optional<vlog_linter::ModuleInterface> interface) {
  if (interface) {
    std::ranges::sort(interface->ports);
    std::ranges::sort(interface->parameters);
  }
  return interface;
}

// The command line reads a unit's interface from its tree. The index answers from the unit's members, so it must
// know when the tree did not show them all, also after the record went through the cache.
TEST(IndexMentions, KnowsAUnitsInterfaceWhenItsTreeShowsItWhole) {
  struct Case {
    std::string text;
    bool known;
  };
  const std::vector<Case> cases = {
      {"module child(input a, input [3wire w;1:0] b, input c);\nendmodule\n", false},
      {"module child(input a, `ifdef X input b, `endif input c);\nendmodule\n", false},
      {"module child(input a, input `P);\nendmodule\n", false},
      {"module child #(parameter W = 1, `EXTRA) (input a);\nendmodule\n", false},
      // An item that a macro or an include stands for may declare a parameter that can be overridden...
      {"module child(input a, output b);\n  `extra_items\n  parameter N = 2;\nendmodule\n", false},
      {"module child(input a);\n  `include \"more.svh\"\nendmodule\n", false},
      // ... but not behind a parameter port list, and a `specify` block declares nothing.
      {"module child #(parameter W = 1) (input a);\n  `extra_items\n  parameter N = 2;\nendmodule\n", true},
      {"module child(a, b);\n  input a;\n  output b;\n  parameter N = 2;\n  specify\n  endspecify\nendmodule\n", true},
      {"interface child #(parameter W = 1, localparam L = W, M = L) (input clk);\nendinterface\n", true},
  };
  for (const Case& each : cases) {
    const auto tokens = vlog_parser::tokenize(each.text);
    ASSERT_TRUE(tokens) << each.text;
    const vlog_parser::ast::SourceFile tree = vlog_parser::parse_tolerant(*tokens).file;
    ASSERT_FALSE(tree.items.empty()) << each.text;
    const auto& unit = tree.items.front().as<vlog_parser::ast::ModuleDecl>();
    const std::optional<vlog_linter::ModuleInterface> read = sorted(vlog_semantic::interface_of(unit));
    EXPECT_EQ(read.has_value(), each.known) << each.text;

    FileFacts child = facts("/p/child.sv", each.text);
    const std::optional<FileFacts> stored = vlog_semantic::workspace::decode(encode(child).value_or(""));
    ASSERT_TRUE(stored) << each.text;
    for (const FileFacts& record : {child, *stored}) {
      const WorkspaceIndex index({facts("/p/top.sv", "module top;\n  child u (.a(x));\nendmodule\n"), record});
      EXPECT_EQ(sorted(IndexMentions(index, index.file_id("/p/top.sv")).module_interface("child")), read) << each.text;
    }
  }
}

TEST(Census, KeptInStepWithTheIndexEqualsOneTakenAfresh) {
  WorkspaceIndex index = project();
  Census census = Census::of(index);
  update_counted(index, census, facts("/p/leaf.sv", "module leaf (input a, input fresh);\nendmodule\n"));
  update_counted(index, census, facts("/p/new.sv", "module fresh_one; wire fresh; endmodule\n"));
  withdraw_counted(index, census, "/p/twice2.sv");
  withdraw_counted(index, census, "/p/never.sv");
  const Census afresh = Census::of(index);
  for (const std::string_view word : {"leaf", "a", "b", "fresh", "fresh_one", "shared", "W", "L", "top", "twice"}) {
    EXPECT_EQ(census.files_with(word), afresh.files_with(word)) << word;
  }
  EXPECT_EQ(census.files_with("shared"), 1u);
  EXPECT_EQ(census.files_with("fresh"), 2u);
  EXPECT_EQ(census.files_with("twice"), 1u);
  EXPECT_EQ(census.files_with("b"), 0u);
}

using Question = bool (IndexMentions::*)() const;

struct Answer {
  const char* path;
  bool yes;
  const char* why = "";
};

// Each file's answer to a question of where it is included, worked out afresh from the index and from the census
// kept beside it alike.
void expect_answers(const WorkspaceIndex& index, const Census& census, Question question,
                    std::initializer_list<Answer> answers) {
  for (const Census* with : {static_cast<const Census*>(nullptr), &census}) {
    for (const Answer& answer : answers) {
      EXPECT_EQ((IndexMentions(index, index.file_id(answer.path), with).*question)(), answer.yes)
          << answer.path << (with ? " from the census " : " afresh ") << answer.why;
    }
  }
}

// A class file included, also through another, by a package that imports one no file declares.
TEST(IndexMentions, KnowsTheFilesThatAnUnknownImportReaches) {
  WorkspaceIndex index({
      facts("/p/p.sv", "package p;\n  import outside_pkg::*;\n  `include \"cov/cg.svh\"\nendpackage\n"),
      facts("/p/cov/cg.svh", "class cg;\nendclass\n`include \"inner.svh\"\n"),
      facts("/p/inner.svh", "class inner;\nendclass\n"),
      facts("/p/q.sv", "package q;\n  import known_pkg::*;\n  `include \"q_cg.svh\"\nendpackage\n"),
      facts("/p/q_cg.svh", "class q_cg;\nendclass\n"),
      facts("/p/known.sv", "package known_pkg;\nendpackage\n"),
  });
  Census census = Census::of(index);
  expect_answers(index, census, &IndexMentions::included_after_unknown_import,
                 {{"/p/cov/cg.svh", true},
                  {"/p/inner.svh", true, "through cg.svh"},
                  {"/p/q_cg.svh", false, "the package is known"},
                  {"/p/p.sv", false}});
  // The known package goes, and its importer's includes are open to anything; then the importer goes.
  withdraw_counted(index, census, "/p/known.sv");
  EXPECT_TRUE(IndexMentions(index, index.file_id("/p/q_cg.svh"), &census).included_after_unknown_import());
  update_counted(index, census, facts("/p/q.sv", "package q;\nendpackage\n"));
  EXPECT_FALSE(IndexMentions(index, index.file_id("/p/q_cg.svh"), &census).included_after_unknown_import());
  EXPECT_TRUE(IndexMentions(index, index.file_id("/p/inner.svh"), &census).included_after_unknown_import());
}

// Methods kept in a file of their own, included inside the class body; the file may include more of them.
TEST(IndexMentions, KnowTheFilesIncludedInsideAClassBody) {
  WorkspaceIndex index({
      facts("/p/seq.sv", "class my_seq;\n  int n;\n  `include \"seq/tasks.svh\"\nendclass\n`include \"free.svh\"\n"),
      facts("/p/seq/tasks.svh", "task run_all(int k); n = k; endtask\n`include \"more.svh\"\n"),
      facts("/p/more.svh", "function int get_n(); return n; endfunction\n"),
      facts("/p/free.svh", "task automatic t(); endtask\n"),
  });
  Census census = Census::of(index);
  expect_answers(index, census, &IndexMentions::included_in_class,
                 {{"/p/seq/tasks.svh", true},
                  {"/p/more.svh", true, "through tasks.svh"},
                  {"/p/free.svh", false, "after the class"},
                  {"/p/seq.sv", false}});
  // The include moves out of the class body.
  update_counted(index, census, facts("/p/seq.sv", "class my_seq;\nendclass\n`include \"seq/tasks.svh\"\n"));
  EXPECT_FALSE(IndexMentions(index, index.file_id("/p/seq/tasks.svh"), &census).included_in_class());
  EXPECT_FALSE(IndexMentions(index, index.file_id("/p/more.svh"), &census).included_in_class());
}

}  // namespace
}  // namespace tarvex_project
