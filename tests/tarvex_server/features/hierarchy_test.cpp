#include "tarvex_server/features/hierarchy.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/hierarchy_calls.hpp"
#include "tarvex_server/features/hierarchy_snapshot.hpp"
#include "tarvex_server/features/hierarchy_types.hpp"
#include "tarvex_server/features/inlay.hpp"
#include "tarvex_server/features/lens.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using state::Document;
using testing::ElementsAre;
using testing::IsEmpty;

void tokens_of(const Document& document) {
  tokens::semantic_tokens(document);
  for (std::uint32_t line = 0; line < 4; ++line) tokens::range_answer(document, {{line, 0}, {line + 2, 3}});
}

// A project on disk, indexed as a scan would; `open` plays the editor.
class HierarchyTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }
  std::string uri(const std::string& name) const { return *locate::uri_of(path(name)); }
  std::string file_of(const std::string& uri) const { return uri.substr(uri.rfind('/') + 1); }

  void index(const std::string& name, const std::string& text) {
    dir.write(name, text);
    workspace.index().update_facts(vlog_semantic::workspace::analyzed_facts(path(name), text).facts);
  }
  const Document& open(const std::string& name, const std::string& text) {
    index(name, text);
    return workspace.install_document(uri(name), Document::analysed(path(name), text, workspace.index()));
  }

  // "file:line:character" of an item's name.
  std::string shown(const hierarchy::Item& item) const {
    return fmt::format("{}:{}:{}", file_of(item.uri), item.selection.start.line, item.selection.start.character);
  }

  void SetUp() override {
    // A byte order mark takes no column, an emoji two: the names after them are counted as the editor does.
    index("a.sv", "\xEF\xBB\xBFmodule a; endmodule\n");
    index("b.sv",
          "// \xF0\x9F\x98\x80\n"
          "/*\xF0\x9F\x98\x80*/module b; a u1(); a u2(); endmodule\n"
          "module c; a u3(); endmodule\n");
    index("top.sv",
          "module top;\n"
          "  b ub();\n"
          "  if (1) begin : g\n"
          "    a ug();\n"
          "  end\n"
          "  nothing un();\n"
          "endmodule\n");
  }
};

TEST_F(HierarchyTest, IncomingCallsAreTheInstantiatingUnits) {
  const std::string names[] = {"a", "", "top", "b"};
  const auto calls = hierarchy::callers_of_each(workspace, names);
  ASSERT_EQ(calls.size(), 4U);
  std::vector<std::string> from_a;
  for (const auto& call : calls[0]) {
    std::string ranges;
    for (const auto& range : call.ranges) ranges += fmt::format(" {}:{}", range.start.line, range.start.character);
    from_a.push_back(shown(call.from) + ranges);
  }
  // One call per unit, however often it instantiates; ranges are the module names as written.
  EXPECT_THAT(from_a, ElementsAre("b.sv:1:13 1:16 1:24", "b.sv:2:7 2:10", "top.sv:0:7 3:4"));
  EXPECT_THAT(calls[1], IsEmpty());
  EXPECT_THAT(calls[2], IsEmpty());
  ASSERT_EQ(calls[3].size(), 1U);
  EXPECT_EQ(shown(calls[3][0].from), "top.sv:0:7");
}

TEST_F(HierarchyTest, OutgoingCallsAndPreparation) {
  const std::string text =
      "module top;\n  b ub();\n  if (1) begin : g\n    a ug();\n  end\n  nothing un();\nendmodule\n";
  const Document& document = open("top.sv", text);
  const hierarchy::Preparation unit = hierarchy::unit_at(document, uri("top.sv"), 8);
  ASSERT_EQ(unit.outcome, hierarchy::Prepared::Found);
  ASSERT_EQ(unit.items.size(), 1U);
  EXPECT_EQ(shown(unit.items[0]), "top.sv:0:7");
  const auto offset_of = [](std::string_view, const vlog_parser::LineIndex& lines, vlog_parser::Utf16Position at) {
    return lines.line_starts()[at.line] + at.character;
  };
  std::vector<std::string> callees;
  for (const auto& call : hierarchy::outgoing(workspace, unit.items[0], offset_of)) {
    callees.push_back(fmt::format("{} x{}", shown(call.to), call.ranges.size()));
  }
  // An instance inside a generate block counts; a module indexed nowhere gives no call.
  EXPECT_THAT(callees, ElementsAre("b.sv:1:13 x1", "a.sv:0:7 x1"));

  const hierarchy::Preparation on_instance =
      hierarchy::instantiation_at(workspace, document, static_cast<std::uint32_t>(text.find("ug")));
  ASSERT_EQ(on_instance.items.size(), 1U);
  EXPECT_EQ(shown(on_instance.items[0]), "a.sv:0:7");
  EXPECT_EQ(hierarchy::instantiation_at(workspace, document, static_cast<std::uint32_t>(text.find("un"))).outcome,
            hierarchy::Prepared::Next);
  const hierarchy::Preparation inside = hierarchy::innermost_unit(document, uri("top.sv"), 40);
  ASSERT_EQ(inside.items.size(), 1U);
  EXPECT_EQ(inside.items[0].range.end.line, 6U);
}

TEST_F(HierarchyTest, LensesCountSitesAndListThem) {
  open("a.sv", "module a; endmodule\nmodule outer; module inner; endmodule endmodule\nmodule ; endmodule\n");
  const auto lenses = lens::lenses(workspace, uri("a.sv"));
  ASSERT_TRUE(lenses);
  ASSERT_EQ(lenses->size(), 3U);  // the nameless unit gets none, the nested one its own
  EXPECT_EQ((*lenses)[0].title, "4 instantiations");
  EXPECT_EQ((*lenses)[0].command, lens::ShowInstantiations);
  EXPECT_EQ((*lenses)[0].argument, "a");
  EXPECT_EQ((*lenses)[1].title, "no instantiations");
  EXPECT_EQ((*lenses)[1].command, "");
  EXPECT_EQ((*lenses)[1].argument, std::nullopt);
  EXPECT_EQ((*lenses)[2].range.start, (vlog_parser::Utf16Position{1, 21}));
  EXPECT_EQ(lens::lenses(workspace, uri("b.sv")), std::nullopt);

  std::vector<std::string> sites;
  for (const Location& site : lens::instantiations_of(workspace, "a"))
    sites.push_back(fmt::format("{}:{}:{}", file_of(site.uri), site.start.line, site.start.character));
  EXPECT_THAT(sites, ElementsAre("b.sv:1:16", "b.sv:1:24", "b.sv:2:10", "top.sv:3:4"));
}

TEST_F(HierarchyTest, SnapshotListsModulesAndInstancesInNameOrder) {
  index("z.sv", "module Beta; a U_a(); b u_b(); endmodule\nmodule alpha; endmodule\n");
  const protocol::HierarchySnapshot snapshot = design_hierarchy::snapshot(workspace.index(), 7, false);
  EXPECT_EQ(snapshot.schema_version, 2U);
  EXPECT_EQ(snapshot.revision, 7U);
  EXPECT_FALSE(snapshot.complete);
  std::vector<std::string> modules;
  for (const auto& module : snapshot.modules) {
    std::string line = module.module_name + "@" + file_of(snapshot.files[module.definition.file].text());
    for (const auto& instance : module.instances) line += " " + instance.instance_name + ":" + instance.module_name;
    modules.push_back(line);
  }
  EXPECT_THAT(modules, ElementsAre("a@a.sv", "alpha@z.sv", "b@b.sv u1:a u2:a", "Beta@z.sv U_a:a u_b:b", "c@b.sv u3:a",
                                   "top@top.sv ub:b ug:a un:nothing"));
}

TEST_F(HierarchyTest, InlayHintsNameWhatPositionalValuesGoTo) {
  index("m.sv",
        "module m #(parameter A = 1, localparam L = 0, parameter B = 2) (input x, input y, input z); endmodule\n"
        "module two (input p, q); endmodule\n"
        "module d (input a,\n`ifdef X\n input b\n`endif\n); endmodule\n");
  index("twice.sv", "module two (input p, q); endmodule\n");
  index("d.sv", "module dd (input a,\n`ifdef X\n input b,\n`endif\n input c); endmodule\n");
  const std::string text =
      "module top;\n"
      "  m #(1, 2) u1 (a, , c);\n"
      "  m #(.A(1), 2) u2 (a);\n"
      "  two u3 (a, b, c);\n"
      "  m u4 (.x(a)), u5 (a, b, c, d);\n"
      "  dd u6 (a, b);\n"
      "endmodule\n";
  const Document& document = open("top.sv", text);
  const auto shown_hints = [&](vlog_parser::TextRange range) {
    std::vector<std::string> out;
    for (const inlay::Hint& hint : inlay::hints(workspace, document, range))
      out.push_back(fmt::format("{}:{} {}", hint.position.line, hint.position.character, hint.label));
    return out;
  };
  const auto all = vlog_parser::TextRange{0, static_cast<std::uint32_t>(text.size())};
  // A localparam takes no override; a mixed parameter list and named connections get nothing; a module declared
  // twice, or whose header holds a directive, gets nothing either.
  EXPECT_THAT(shown_hints(all),
              ElementsAre("1:6 A:", "1:9 B:", "1:16 x:", "1:21 z:", "2:20 x:", "4:20 x:", "4:23 y:", "4:26 z:"));
  const auto from_c = static_cast<std::uint32_t>(text.find("c);"));
  EXPECT_THAT(shown_hints({from_c, from_c + 2}), ElementsAre("1:21 z:"));

  inlay::Hints hints(workspace, document, all);
  const inlay::Entry first[] = {{0, 20}};
  for (int i = 0; i < 10; ++i) hints.paint(first, inlay::List::Ports, "m");
  EXPECT_EQ(hints.plans_made(), 1U);
  EXPECT_EQ(hints.take().size(), 10U);
}

TEST_F(HierarchyTest, TypeHierarchyFollowsExtendsAndImplements) {
  index("b.sv",
        "package p; class b; endclass endpackage\ninterface class i1; endclass\ninterface class i2; endclass\n");
  index("q.sv", "package q; class b; endclass endpackage\n");
  const std::string text =
      "import p::*;\n"
      "class c extends p::b implements i1, i2;\n"
      "  function void f(); super.f(); endfunction\n"
      "endclass\n"
      "class d extends b; endclass\n";
  const Document& document = open("c.sv", text);
  const auto offset_of = [](std::string_view, const vlog_parser::LineIndex& lines, vlog_parser::Utf16Position at) {
    return lines.line_starts()[at.line] + at.character;
  };
  const auto names = [&](const std::vector<hierarchy::Item>& items) {
    std::vector<std::string> out;
    for (const hierarchy::Item& item : items)
      out.push_back(item.name + "@" + shown(item) + " " + std::to_string(item.kind));
    return out;
  };
  const auto prepared = [&](std::string_view word, int nth = 0) {
    std::size_t at = text.find(word);
    while (nth-- > 0) at = text.find(word, at + 1);
    const auto items =
        type_hierarchy::prepare(workspace, document, uri("c.sv"), static_cast<std::uint32_t>(at), offset_of);
    return items ? names(*items) : std::vector<std::string>{"null"};
  };
  EXPECT_THAT(prepared("c extends"), ElementsAre("c@c.sv:1:6 5"));
  EXPECT_THAT(prepared("super"), ElementsAre("b@b.sv:0:17 5", "i1@b.sv:1:16 5", "i2@b.sv:2:16 5"));
  EXPECT_THAT(prepared("f();"), ElementsAre("c@c.sv:1:6 5"));
  EXPECT_THAT(prepared("import"), ElementsAre("null"));

  const hierarchy::Item c = type_hierarchy::prepare(workspace, document, uri("c.sv"), 20, offset_of)->front();
  EXPECT_THAT(names(type_hierarchy::supertypes(workspace, c, offset_of)),
              ElementsAre("b@b.sv:0:17 5", "i1@b.sv:1:16 5", "i2@b.sv:2:16 5"));
  // Classes are matched by name: both classes `b` have the subtypes that name `b`, with or without a package.
  const auto base = [&](const std::string& file) {
    hierarchy::Item item{.name = "b", .kind = 5, .uri = uri(file)};
    return names(type_hierarchy::subtypes(workspace, item));
  };
  EXPECT_THAT(base("b.sv"), ElementsAre("c@c.sv:1:6 5", "d@c.sv:4:6 5"));
  EXPECT_THAT(base("q.sv"), ElementsAre("c@c.sv:1:6 5", "d@c.sv:4:6 5"));
  EXPECT_THAT(names(type_hierarchy::subtypes(workspace, c)), IsEmpty());
}

// Items of closed files are counted as the editor counts them, without the byte order mark; when one comes back,
// its first-line positions must name the same declaration, also where two share a name.
TEST_F(HierarchyTest, ClosedFilesWithAByteOrderMarkFindTheirItemsAgain) {
  index("twice.sv", "\xEF\xBB\xBFmodule m; endmodule module m; a u(); endmodule\n");
  index("classes.sv",
        "\xEF\xBB\xBFpackage p; class k; endclass class c extends k; endclass endpackage "
        "package q; class j; endclass class c extends j; endclass endpackage\n");
  const auto offset_of = [](std::string_view text, const vlog_parser::LineIndex& lines, vlog_parser::Utf16Position at) {
    return protocol::Positions(text, lines).offset(at);
  };
  const std::vector<hierarchy::Item> modules = hierarchy::declarations_of(workspace, "m");
  ASSERT_EQ(modules.size(), 2U);
  EXPECT_EQ(shown(modules[1]), "twice.sv:0:27");
  const auto callees = hierarchy::outgoing(workspace, modules[1], offset_of);
  ASSERT_EQ(callees.size(), 1U);
  EXPECT_EQ(shown(callees[0].to), "a.sv:0:7");
  EXPECT_EQ(callees[0].ranges.at(0).start.character, 30U);

  const hierarchy::Item second_c{.name = "c", .kind = 5, .uri = uri("classes.sv"), .selection = {{0, 103}, {0, 104}}};
  const auto bases = type_hierarchy::supertypes(workspace, second_c, offset_of);
  ASSERT_EQ(bases.size(), 1U);
  EXPECT_EQ(bases[0].name, "j");
  EXPECT_EQ(shown(bases[0]), "classes.sv:0:85");
}

TEST_F(HierarchyTest, CallsOfTasksAndFunctions) {
  index("lib.sv", "package lib;\n  function int h(); return 1; endfunction\nendpackage\n");
  const std::string text =
      "module m;\n"
      "  import lib::*;\n"
      "  function int f(int x);\n"
      "    f = x > 0 ? f(x - 1) : 0;\n"
      "  endfunction : f\n"
      "  function int g(); return 0; endfunction\n"
      "  task t; int a = g() + g() + g() + h(); endtask\n"
      "  task t; endtask\n"
      "  initial begin t(); a = f(3); end\n"
      "endmodule\n"
      "class c;\n"
      "  function void k(); endfunction\n"
      "  function void l(); k(); endfunction\n"
      "endclass\n";
  const Document& document = open("m.sv", text);
  const auto offset_of = [](std::string_view, const vlog_parser::LineIndex& lines, vlog_parser::Utf16Position at) {
    return lines.line_starts()[at.line] + at.character;
  };
  const auto item_at = [&](std::string_view word, int nth = 0) {
    std::size_t at = text.find(word);
    while (nth-- > 0) at = text.find(word, at + 1);
    hierarchy::Preparation prepared =
        hierarchy::tf::named_at(workspace, document, uri("m.sv"), static_cast<std::uint32_t>(at));
    if (prepared.outcome == hierarchy::Prepared::Next)
      prepared = hierarchy::tf::around(document, uri("m.sv"), static_cast<std::uint32_t>(at));
    EXPECT_EQ(prepared.items.size(), 1U) << word;
    return prepared.items.empty() ? hierarchy::Item{} : prepared.items.front();
  };
  const auto incoming = [&](const hierarchy::Item& item) {
    std::vector<std::string> out;
    for (const auto& call : hierarchy::calls::incoming(workspace, item, *item.data, offset_of))
      out.push_back(fmt::format("{} {} x{}", call.from.name, call.from.kind, call.ranges.size()));
    return out;
  };
  const auto outgoing = [&](const hierarchy::Item& item) {
    std::vector<std::string> out;
    for (const auto& call : hierarchy::calls::outgoing(workspace, item, *item.data, offset_of))
      out.push_back(fmt::format("{}@{} x{}", call.to.name, file_of(call.to.uri), call.ranges.size()));
    return out;
  };
  const hierarchy::Item f = item_at("f(int");
  EXPECT_EQ(f.kind, 12U);
  EXPECT_EQ(f.detail, "m");
  // The return variable and the end label are no calls; the recursive call is, and the module calls it too.
  EXPECT_THAT(incoming(f), ElementsAre("m 2 x1", "f 12 x1"));
  EXPECT_THAT(outgoing(f), ElementsAre("f@m.sv x1"));
  // The repeated declaration of t is no call site of it.
  EXPECT_THAT(incoming(item_at("t;")), ElementsAre("m 2 x1"));
  EXPECT_THAT(outgoing(item_at("a = g")), ElementsAre("g@m.sv x3", "h@lib.sv x1"));
  const hierarchy::Item k = item_at("k()");
  EXPECT_EQ(k.kind, 6U);
  EXPECT_THAT(incoming(k), ElementsAre("l 6 x1"));

  // Lines inserted above: the item is found again by its name and owner.
  hierarchy::Item moved = f;
  moved.data->offset = 0;
  moved.selection = {};
  open("m.sv", "\n\n" + text);
  EXPECT_THAT(incoming(moved), ElementsAre("m 2 x1", "f 12 x1"));
}

// A caller open under two URIs, one of them through a linked folder, is one caller, under the index's spelling.
TEST_F(HierarchyTest, ACallerOpenUnderTwoUrisIsOneCaller) {
  const std::string lib = "package lib;\n  function int h(); return 1; endfunction\nendpackage\n";
  const std::string user = "module u;\n  import lib::*;\n  int a = h();\nendmodule\n";
  const Document& document = open("proj/lib.sv", lib);
  open("proj/user.sv", user);
  dir.link("alias", dir.absolute("proj"));
  workspace.install_document(uri("alias/user.sv"), Document::analysed(path("alias/user.sv"), user, workspace.index()));
  const auto offset_of = [](std::string_view, const vlog_parser::LineIndex& lines, vlog_parser::Utf16Position at) {
    return lines.line_starts()[at.line] + at.character;
  };
  const hierarchy::Preparation prepared =
      hierarchy::tf::named_at(workspace, document, uri("proj/lib.sv"), static_cast<std::uint32_t>(lib.find("h()")));
  ASSERT_EQ(prepared.items.size(), 1U);
  std::vector<std::string> callers;
  for (const auto& call :
       hierarchy::calls::incoming(workspace, prepared.items.front(), *prepared.items.front().data, offset_of))
    callers.push_back(
        fmt::format("{} {} x{}", call.from.uri.substr(uri("").size()), call.from.name, call.ranges.size()));
  EXPECT_THAT(callers, ElementsAre("proj/user.sv u x1"));
}

// Half-typed text, text that does not lex and a caret anywhere, also past the end: answers, never a crash.
TEST_F(HierarchyTest, AnswersOnBrokenTextAtEveryCaret) {
  const std::string texts[] = {
      "module m(input a; wire w = a", "module m; string s = \"open\n", "class c extends ; function f",
      "module m; m u1 (.a(a), u2 [3", "/* open comment\nmodule",       "",
      "module m #(parameter",         "function int f; f = f(",        "bind x y z (",
  };
  const auto offset_of = [](std::string_view text, const vlog_parser::LineIndex&, vlog_parser::Utf16Position) {
    return static_cast<std::uint32_t>(text.size());
  };
  for (const std::string& text : texts) {
    const Document& document = open("broken.sv", text);
    tokens_of(document);
    lens::lenses(workspace, uri("broken.sv"));
    inlay::hints(workspace, document, {0, static_cast<std::uint32_t>(text.size())});
    for (std::uint32_t offset = 0; offset <= text.size() + 1; ++offset) {
      for (const auto& prepared : {hierarchy::unit_at(document, uri("broken.sv"), offset),
                                   hierarchy::instantiation_at(workspace, document, offset),
                                   hierarchy::tf::named_at(workspace, document, uri("broken.sv"), offset),
                                   hierarchy::tf::around(document, uri("broken.sv"), offset),
                                   hierarchy::innermost_unit(document, uri("broken.sv"), offset)}) {
        for (const hierarchy::Item& item : prepared.items) {
          hierarchy::outgoing(workspace, item, offset_of);
          if (item.data) {
            hierarchy::calls::incoming(workspace, item, *item.data, offset_of);
            hierarchy::calls::outgoing(workspace, item, *item.data, offset_of);
          }
        }
      }
      if (auto classes = type_hierarchy::prepare(workspace, document, uri("broken.sv"), offset, offset_of)) {
        for (const hierarchy::Item& item : *classes) {
          type_hierarchy::supertypes(workspace, item, offset_of);
          type_hierarchy::subtypes(workspace, item);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvex_server::features
