#include "tarvex_server/features/complete.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/complete_member.hpp"
#include "tarvex_server/features/complete_module.hpp"
#include "tarvex_server/features/complete_site.hpp"
#include "tarvex_server/features/complete_templates.hpp"
#include "tarvex_server/features/complete_word.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/vocabulary.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::completion {
namespace {

using state::Document;
using testing::ElementsAre;

// A text with `|` where the caret is.
struct Marked {
  std::string text;
  std::uint32_t caret = 0;

  explicit Marked(std::string_view marked) {
    const std::size_t bar = marked.find('|');
    text = std::string(marked.substr(0, bar)) + std::string(marked.substr(bar + 1));
    caret = static_cast<std::uint32_t>(bar);
  }
};

Document analysed(const std::string& text, std::optional<base::Path> path = std::nullopt) {
  return Document::analysed(std::move(path), text, vlog_semantic::workspace::WorkspaceIndex());
}

// The offered list keeps its own order; a reserved word added to the lexer must be offered as well.
TEST(KeywordsTest, EveryReservedWordIsOfferedOnce) {
  std::vector<std::string_view> offered(keywords().begin(), keywords().end());
  std::vector<std::string_view> reserved(vlog_parser::reserved_words().begin(), vlog_parser::reserved_words().end());
  std::ranges::sort(offered);
  std::ranges::sort(reserved);
  EXPECT_EQ(offered, reserved);
}

TEST(ItemsTest, CapsKeepTheFirstAndMarkTheAnswerIncomplete) {
  Items items({});
  for (int n = 0; n < 600; ++n) items.simple("n" + std::to_string(n), ItemKind::Text, '3');
  for (int n = 0; n < 257; ++n) items.related("r" + std::to_string(n), ItemKind::Text);
  const std::optional<List> list = std::move(items).finish();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->incomplete);
  ASSERT_EQ(list->items.size(), 512u + 256u);
  EXPECT_EQ(list->items[511].label, "n511");
  EXPECT_EQ(list->items[512].sort_text, "4r0");
  EXPECT_EQ(list->items.back().label, "r255");

  Items twice({});
  twice.simple("clk", ItemKind::Field, '1', "first");
  twice.simple("clk", ItemKind::Text, '3', "second");
  twice.related("clk", ItemKind::Text);
  const List first = *std::move(twice).finish();
  EXPECT_FALSE(first.incomplete);
  ASSERT_EQ(first.items.size(), 1u);
  EXPECT_EQ(first.items[0].sort_text, "1clk");
  EXPECT_EQ(first.items[0].detail, "first");

  // At the cap even a label already present marks the answer.
  Items full({});
  for (int n = 0; n < 512; ++n) full.simple("n" + std::to_string(n), ItemKind::Text, '3');
  EXPECT_FALSE(std::move(full).finish().value().incomplete);
  Items again({});
  for (int n = 0; n < 512; ++n) again.simple("n" + std::to_string(n), ItemKind::Text, '3');
  again.push({.label = "n0"});
  EXPECT_TRUE(std::move(again).finish()->incomplete);

  EXPECT_EQ(Items({}).finish(), std::nullopt);
}

TEST(ItemsTest, SnippetHolesAndDetails) {
  EXPECT_EQ(snippet_hole(1, ""), "${1}");
  EXPECT_EQ(snippet_hole(2, "a}b"), "${2:a\\}b}");
  EXPECT_EQ(snippet_hole(3, "$x\\"), "${3:\\$x\\\\}");

  const std::string eighty(80 - 6, 'x');
  const Document document =
      analysed("module m;\n  wire " + eighty + ";\n  wire " + eighty + "y;\n  logic\n    [3:0] v;\nendmodule\n");
  std::vector<std::string> details;
  for (const vlog_semantic::Symbol& symbol : document.semantics.symbols)
    if (symbol.kind != vlog_semantic::SymbolKind::Module) details.push_back(declaration_detail(document, symbol));
  EXPECT_THAT(details, ElementsAre("wire " + eighty + ";", "wire " + eighty + "y…", "logic"));
}

TEST(SiteTest, ModuleItemsAndStatements) {
  struct Case {
    std::string_view marked;
    bool module_item, statement;
  };
  const Case cases[] = {
      {"module m;\n|\nendmodule\n", true, false},
      {"module m; always @(posedge clk) begin | end endmodule", false, true},
      {"module m; initial begin if (a) begin | end end endmodule", false, true},
      {"module m; generate begin | end endgenerate endmodule", true, false},
      {"module m; task t; | endtask endmodule", false, true},
      {"module m; task t(input a, | endtask endmodule", false, false},
      {"module m; function f; | endfunction endmodule", false, true},
      {"module m; initial fork | join endmodule", false, false},
      {"module m; foo u ( | endmodule", false, false},
      {"class c; | endclass", false, false},
      {"module m; always_comb case (s) | endcase endmodule", false, false},
  };
  for (const Case& c : cases) {
    const Marked marked(c.marked);
    const Document document = analysed(marked.text);
    const std::vector<site::Enclosing> scopes = site::enclosing_scopes(document, marked.caret);
    EXPECT_EQ(site::at_module_item(document, scopes, marked.caret), c.module_item) << c.marked;
    EXPECT_EQ(site::at_statement(document, scopes, marked.caret), c.statement) << c.marked;
  }
  EXPECT_FALSE(site::line_head_is_blank("  a", 3));
  EXPECT_TRUE(site::line_head_is_blank("x\n  ", 4));
}

TEST(SiteTest, VisibleSymbolsInnermostFirstAndEntrySites) {
  const Marked marked("module m; logic a, b; function f(input a, c); | endfunction endmodule");
  const Document document = analysed(marked.text);
  std::vector<std::string_view> names;
  for (const vlog_semantic::Symbol* symbol : site::visible_symbols(document, marked.caret))
    names.push_back(symbol->name);
  EXPECT_THAT(names, ElementsAre("a", "c", "b", "f", "m"));

  const Document connection = analysed("module m; logic clk; foo u (.c), .d (x)); endmodule");
  const std::uint32_t c = static_cast<std::uint32_t>(connection.text().find(".c") + 1);
  const site::EntrySite entry = site::EntrySite::at(connection, c, true, true);
  EXPECT_TRUE(entry.needs_value);
  EXPECT_TRUE(entry.names.contains("clk"));
  const std::uint32_t d = static_cast<std::uint32_t>(connection.text().find(".d") + 1);
  EXPECT_FALSE(site::EntrySite::at(connection, d, true, true).needs_value);
  EXPECT_FALSE(site::EntrySite::at(connection, c, true, false).needs_value);
}

TEST(WordTest, AccessPaths) {
  struct Case {
    std::string_view marked;
    word::Access access;
    std::optional<word::Spine> spine;
    std::string_view prefix;
  };
  using enum word::Access;
  const Case cases[] = {
      {"x = s.|", Dotted, word::Spine{"s", {}}, ""},
      {"x = s.fi|", Dotted, word::Spine{"s", {}}, "fi"},
      {"x = a.b[i][j].c.|", Dotted, word::Spine{"a", {"b", "c"}}, ""},
      {"x = pkg::it|", Scoped, word::Spine{"pkg", {}}, "it"},
      {"x = p::q::|", Scoped, word::Spine{"p::q", {}}, ""},
      {"x = 1.|", Dotted, std::nullopt, ""},
      {"x = (a).|", Dotted, std::nullopt, ""},
      {"x = a].|", Dotted, std::nullopt, ""},
      {"x = pkg::s.|", Dotted, std::nullopt, ""},
      {"foo u (.|", Dotted, std::nullopt, ""},
      {"x = `de|", None, std::nullopt, "de"},
  };
  for (const Case& c : cases) {
    const Marked marked(c.marked);
    const word::Word found = word::at(marked.text, marked.caret);
    EXPECT_EQ(found.access, c.access) << c.marked;
    EXPECT_EQ(found.spine, c.spine) << c.marked;
    EXPECT_EQ(found.prefix, c.prefix) << c.marked;
  }
  EXPECT_TRUE(word::at(" end  else  el", 14).after_else);
  EXPECT_FALSE(word::at("end else if el", 14).after_else);
  EXPECT_TRUE(word::at("x `de", 5).after_backtick);
}

TEST(TemplatesTest, RenderingWithAndWithoutSnippets) {
  const templates::Template& if_begin = templates::statement_table()[0];
  const vlog_refactor::instantiate::Layout four{.indent = "    ", .unit = "  "};
  EXPECT_EQ(templates::render(if_begin.body, four, true), "if (${1:cond}) begin\n      $0\n    end");
  EXPECT_EQ(templates::render(if_begin.body, four, false), "if (cond) begin\n      \n    end");
  EXPECT_EQ(templates::render(templates::dialect_table(false)[0].body, {}, false),
            "for (i = 0; i < N; i = i + 1) begin\n  \nend");
  const templates::Line odd[] = {{0, "a $x ${1:b ${2"}};
  EXPECT_EQ(templates::render(odd, {}, false), "a $x ${1:b ${2");

  EXPECT_TRUE(templates::dialect(base::Path("top.SV")));
  EXPECT_TRUE(templates::dialect(base::Path("a/top.svh")));
  EXPECT_FALSE(templates::dialect(base::Path("top.v")));
  EXPECT_FALSE(templates::dialect(base::Path("top")));
  EXPECT_FALSE(templates::dialect(std::nullopt));
}

// A project on disk; `index` plays the scan, `open` the editor.
class CompleteTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }
  std::string uri(const std::string& name) const { return *locate::uri_of(path(name)); }

  void index(const std::string& name, const std::string& text) {
    dir.write(name, text);
    workspace.index().update_facts(vlog_semantic::workspace::analyzed_facts(path(name), text).facts);
    workspace.candidates = state::Candidates::from_words(workspace.index(), {});
  }

  // The labels offered at the caret with their sort texts.
  std::optional<List> offered(const std::string& name, std::string_view marked, Options options = {}) {
    const Marked text(marked);
    const Document& document =
        workspace.install_document(uri(name), Document::analysed(path(name), text.text, workspace.index()));
    return complete(workspace, document, text.caret, options);
  }

  static std::vector<std::string> sorted(const List& list) {
    std::vector<const Item*> items;
    for (const Item& item : list.items) items.push_back(&item);
    std::ranges::stable_sort(items, {}, &Item::sort_text);
    std::vector<std::string> texts;
    for (const Item* item : items) texts.push_back(item->sort_text);
    return texts;
  }
  static const Item* find(const List& list, std::string_view label) {
    for (const Item& item : list.items)
      if (item.label == label) return &item;
    return nullptr;
  }
};

TEST_F(CompleteTest, BrokenTextOffersLocalsBeforeImportsAndKeywords) {
  index("p.sv", "package p; parameter int counter_max = 4; endpackage\n");
  const std::optional<List> list = offered("m.sv",
                                           "module m;\n"
                                           "  import p::*;\n"
                                           "  logic count;\n"
                                           "  always_comb begin\n"
                                           "    x = cou|\n");
  ASSERT_TRUE(list);
  const Item* local = find(*list, "count");
  const Item* imported = find(*list, "counter_max");
  ASSERT_TRUE(local && imported);
  EXPECT_EQ(local->sort_text, "1count");
  EXPECT_EQ(imported->sort_text, "4counter_max");
  EXPECT_EQ(imported->detail, "parameter — p::counter_max");
  EXPECT_LT(local->sort_text, imported->sort_text);

  const std::optional<List> short_word = offered("m.sv", "module m;\n  logic count;\n  initial e|\n");
  ASSERT_TRUE(short_word);
  EXPECT_TRUE(short_word->incomplete);
  ASSERT_TRUE(find(*short_word, "end"));
  EXPECT_EQ(find(*short_word, "end")->sort_text, "7end");
}

TEST_F(CompleteTest, NothingInsideCommentsOrStrings) {
  EXPECT_EQ(offered("m.sv", "module m; // cl|\nendmodule\n"), std::nullopt);
  EXPECT_EQ(offered("m.sv", "module m; initial $display(\"cl|\"); endmodule\n"), std::nullopt);
  EXPECT_EQ(offered("m.sv", "module m; /* a */|\nendmodule\n").has_value(), true);
}

TEST_F(CompleteTest, ConnectedPortsComeLast) {
  index("foo.sv", "module foo(input logic clk, input logic rst, output logic q);\nendmodule\n");
  const std::optional<List> list =
      offered("top.sv", "module top; logic clk; foo u (.clk(clk), .|\nendmodule\n", {.snippets = true});
  ASSERT_TRUE(list);
  EXPECT_THAT(sorted(*list), ElementsAre("0q", "0rst", "1clk"));
  EXPECT_EQ(find(*list, "clk")->description, "connected");
  EXPECT_EQ(find(*list, "clk")->new_text, "clk(${1:clk})");
  EXPECT_EQ(find(*list, "rst")->new_text, "rst(${1})");
  EXPECT_EQ(find(*list, "rst")->kind, ItemKind::Field);
  EXPECT_EQ(offered("top.sv", "module top; foo u (.a(b(.|\nendmodule\n"), std::nullopt);
}

TEST_F(CompleteTest, MembersInheritedFromAnotherFile) {
  index("base.sv", "class base; int count; function void reset(); endfunction endclass\n");
  const std::optional<List> list = offered("d.sv",
                                           "class derived extends base; int own; endclass\n"
                                           "module m; derived obj; initial obj.|\nendmodule\n");
  ASSERT_TRUE(list);
  std::vector<std::string_view> labels;
  for (const Item& item : list->items) labels.push_back(item.label);
  EXPECT_THAT(labels, testing::IsSupersetOf({"own", "count", "reset"}));
  ASSERT_TRUE(find(*list, "count"));
  EXPECT_EQ(find(*list, "count")->sort_text, "0count");
}

// Someone typing a new module or class has no end below the caret yet: its members are offered all the same.
TEST_F(CompleteTest, MembersWhileTheUnitIsStillOpen) {
  index("types.sv", "package types; typedef struct packed {logic hi; logic lo;} pair_t; endpackage\n");
  struct Case {
    const char* text;
    std::vector<std::string_view> members;
  };
  const std::vector<Case> cases = {
      {"module q;\n  typedef struct packed {logic a; logic b;} s_t;\n  s_t r;\n  assign x = r.|", {"a", "b"}},
      {"module q;\n  typedef struct packed {logic a; logic b;} s_t;\n  s_t r;\n  assign x = r.|\nendmodule\n",
       {"a", "b"}},
      {"class k;\n  int cnt;\n  function void f();\n    this.|", {"cnt", "f"}},
      {"module w;\n  import types::*;\n  pair_t p;\n  assign y = p.|", {"hi", "lo"}},
      {"import types::*;\nmodule w;\n  pair_t p;\n  always_comb begin\n    y = p.|\n", {"hi", "lo"}},
      {"class k;\n  types::pair_t p;\n  function void f();\n    p.|\n", {"hi", "lo"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    const std::optional<List> list = offered("open.sv", test.text);
    ASSERT_TRUE(list);
    std::vector<std::string_view> labels;
    for (const Item& item : list->items) labels.push_back(item.label);
    EXPECT_THAT(labels, testing::IsSupersetOf(test.members));
  }
}

TEST_F(CompleteTest, MacrosAfterABacktickIncludedFirst) {
  index("defs.svh", "`define WIDTH 8\n");
  index("other.svh", "`define WIDE 9\n");
  const std::optional<List> list = offered("m.sv", "`include \"defs.svh\"\nmodule m; logic [`WID|\n");
  ASSERT_TRUE(list);
  ASSERT_TRUE(find(*list, "`WIDTH") && find(*list, "`WIDE"));
  EXPECT_EQ(find(*list, "`WIDTH")->sort_text, "4`WIDTH");
  EXPECT_EQ(find(*list, "`WIDE")->sort_text, "5`WIDE");
}

TEST_F(CompleteTest, SixHundredMatchesAreCapped) {
  std::string text = "module m;\n";
  for (int n = 0; n < 600; ++n) text += "  logic sig_" + std::to_string(n) + ";\n";
  text += "  assign x = sig|\n";
  const std::optional<List> list = offered("m.sv", text);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->incomplete);
  EXPECT_LE(list->items.size(), OrdinaryCap + RelatedCap);
}

TEST_F(CompleteTest, TemplatesAtModuleItemsAndStatements) {
  const std::optional<List> items = offered("m.v", "module m;\n  al|\nendmodule\n", {.snippets = true});
  ASSERT_TRUE(items);
  const Item* reset = find(*items, "always @(posedge clk or negedge rst_n)");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->sort_text, "6009always @(posedge clk or negedge rst_n)");
  EXPECT_EQ(reset->format, TextFormat::Snippet);
  EXPECT_TRUE(find(*items, "always @(*)"));
  EXPECT_FALSE(find(*items, "always_comb begin/end"));

  const std::optional<List> sv = offered("m.sv", "module m;\n  al|\nendmodule\n");
  ASSERT_TRUE(sv);
  EXPECT_TRUE(find(*sv, "always_comb begin/end"));
  EXPECT_EQ(find(*sv, "always_comb begin/end")->new_text, "always_comb begin\n    \n  end");

  const std::optional<List> arms =
      offered("m.sv", "module m; initial begin\n  if (a) begin\n    x = 1;\n  end el|\nend\n");
  ASSERT_TRUE(arms);
  EXPECT_TRUE(find(*arms, "else if") && find(*arms, "else begin/end"));
}

TEST(NearestDefinitionTest, SharedComponentsThenFewerThenLeast) {
  vlog_semantic::workspace::WorkspaceIndex index;
  const std::string text = "module top; endmodule\n";
  std::vector<vlog_semantic::workspace::FileFacts> facts;
  for (const char* file : {"/w/lib/top.sv", "/w/src/a/top.sv", "/w/src/z/deep/top.sv", "/w/src/b/top.sv"})
    facts.push_back(vlog_semantic::workspace::analyzed_facts(base::Path(file), text).facts);
  index.absorb(std::move(facts));
  EXPECT_EQ(module::nearest_definition(index, "top", base::Path("/w/src/a/b/x.sv")), base::Path("/w/src/a/top.sv"));
  EXPECT_EQ(module::nearest_definition(index, "top", base::Path("/w/src/c/x.sv")), base::Path("/w/src/a/top.sv"));
  EXPECT_EQ(module::nearest_definition(index, "top", std::nullopt), base::Path("/w/lib/top.sv"));
  EXPECT_EQ(module::nearest_definition(index, "none", std::nullopt), std::nullopt);
}

TEST(PlanForTest, HeaderWindowsAndNonAnsiBodies) {
  std::string params;
  for (int n = 0; n < 40; ++n) params += "parameter int P" + std::to_string(n) + " = " + std::to_string(n) + ", ";
  const std::string wide = "module w #(" + params + "parameter int Q = 1) (input logic a);\n  logic x;\nendmodule\n";
  const std::string non_ansi = "module n(a, b);\n  input a;\n  output [3:0] b;\nendmodule\n";
  std::vector<vlog_semantic::workspace::FileFacts> facts;
  facts.push_back(vlog_semantic::workspace::analyzed_facts(base::Path("/w/w.sv"), wide).facts);
  facts.push_back(vlog_semantic::workspace::analyzed_facts(base::Path("/w/n.sv"), non_ansi).facts);
  vlog_semantic::workspace::WorkspaceIndex index(std::move(facts));
  const auto plan = module::plan_for(index, "w", wide);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->params.size(), 41u);
  ASSERT_EQ(plan->ports.size(), 1u);
  const auto body = module::plan_for(index, "n", non_ansi);
  ASSERT_TRUE(body);
  ASSERT_EQ(body->ports.size(), 2u);
  EXPECT_EQ(body->ports[1].direction, "output");
  // A recorded range that no longer matches the text plans the whole text.
  const auto moved = module::plan_for(index, "n", "\n\n" + non_ansi);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->ports.size(), 2u);
}

}  // namespace
}  // namespace tarvex_server::features::completion
