#include "tarvex_mcp/tools/edit_item.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/item_span.hpp"
#include "tarvex_mcp/tools/item_verify.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::item {
namespace {

using project::analysis::Analysis;
using testing::HasSubstr;
using testing::StartsWith;

// The item of the text that starts with `marker`, searched through the nested lists.
const vlog_parser::ast::Item* item_at(std::span<const vlog_parser::ast::Item> items, std::uint32_t offset) {
  for (const vlog_parser::ast::Item& item : items) {
    if (item.range.start == offset) return &item;
    for (const auto nested : read_item::child_items(item)) {
      if (const auto* found = item_at(nested, offset)) return found;
    }
  }
  return nullptr;
}

struct Parsed {
  std::shared_ptr<const Analysis> analysis;
  const vlog_parser::ast::Item* item;

  Parsed(std::string text, std::string_view marker) : analysis(Analysis::of(std::move(text))) {
    item = item_at(analysis->file.items, static_cast<std::uint32_t>(analysis->text.find(marker)));
  }
  std::string_view slice(span::Range range) const {
    return std::string_view(analysis->text).substr(range.first, range.second - range.first);
  }
};

TEST(ItemSpans, TheLinesAnItemOwns) {
  const struct {
    const char* text;
    const char* item;
    const char* owned;  // null: refused
  } cases[] = {
      {"module m;\n  // a\n  // b\n  wire x;\nendmodule\n", "wire x", "  // a\n  // b\n  wire x;\n"},
      {"module m;\n  // a\n\n  // b\n  wire x;\nendmodule\n", "wire x", "  // b\n  wire x;\n"},
      {"module m;\n  // b\n\n  wire x;\nendmodule\n", "wire x", "  wire x;\n"},
      {"module m;\n \t/* c */ wire x; // t\nendmodule\n", "wire x", " \t/* c */ wire x; // t\n"},
      {"module m;\r\n  wire x;\r\nendmodule\r\n", "wire x", "  wire x;\r\n"},
      {"wire x;", "wire x", "wire x;"},
      // The comment trails the header on the line above: it is the header's, not the item's.
      {"module m; // note\n  wire x;\nendmodule\n", "wire x", "  wire x;\n"},
      {"module m; /* a */ /* b */\n  wire x;\nendmodule\n", "wire x", "  wire x;\n"},
      {"module m;\n  wire x; wire y;\nendmodule\n", "wire x", nullptr},
      {"module m;\n  wire y; wire x;\nendmodule\n", "wire x", nullptr},
  };
  for (const auto& c : cases) {
    const Parsed parsed(c.text, c.item);
    ASSERT_NE(parsed.item, nullptr) << c.text;
    const base::Result<span::Range> lines = span::own_lines(parsed.analysis->text, *parsed.item);
    if (c.owned == nullptr) {
      EXPECT_EQ(lines, base::fail(std::string(span::SharesALine))) << c.text;
    } else {
      ASSERT_TRUE(lines) << c.text;
      EXPECT_EQ(parsed.slice(*lines), c.owned) << c.text;
    }
  }
}

TEST(ItemSpans, BlankLinesAndLineStarts) {
  const std::string text = "a;\n\nb;\n\nc;";
  const std::uint32_t b = 4;
  EXPECT_EQ(span::past_doubled_blank(text, b, 7), 8u) << "blank above and below: one goes";
  EXPECT_EQ(span::past_doubled_blank("a;\nb;\n\nc;", 3, 6), 6u) << "no blank above";
  EXPECT_EQ(span::past_doubled_blank(text, b, 11), 11u) << "at the end";
  EXPECT_FALSE(span::blank_line_before("\nx", 0));
  EXPECT_TRUE(span::blank_line_before("\nx", 1));
  EXPECT_TRUE(span::alone_before("  x", 2));
  EXPECT_FALSE(span::alone_before("x y", 2));
  EXPECT_EQ(span::line_start("ab\ncd", 4), 3u);
  EXPECT_EQ(span::line_start("ab\ncd", 9), 0u);
}

TEST(ItemSpans, AReplacementTakesTheCommentsItBrings) {
  const Parsed parsed("module m;\n  // old note\n  wire a; // old tail\nendmodule\n", "wire a");
  const std::string_view text = parsed.analysis->text;
  EXPECT_EQ(parsed.slice(span::replace_region(text, *parsed.item, "wire a;")), "wire a;");
  EXPECT_EQ(parsed.slice(span::replace_region(text, *parsed.item, "// new note\nwire a;")), "// old note\n  wire a;");
  EXPECT_EQ(parsed.slice(span::replace_region(text, *parsed.item, "wire a; // new")), "wire a; // old tail");
  EXPECT_EQ(parsed.slice(span::replace_region(text, *parsed.item, "wire \"a;")), "wire a;");
}

// An edit of [start, end) of the text by `text`, checked as `operation`.
std::string judged(const std::string& file, std::string_view old, std::string_view text,
                   verify::Operation operation = verify::Operation::Replace, std::string class_word = "declaration") {
  const auto analysis = Analysis::of(file);
  const std::uint32_t start = static_cast<std::uint32_t>(file.find(old));
  const std::uint32_t end =
      operation == verify::Operation::Insert ? start : start + static_cast<std::uint32_t>(old.size());
  const base::Result<verify::Checked> checked =
      verify::check(*analysis, {.text = text, .start = start, .end = end},
                    {.operation = operation, .class_word = std::move(class_word)});
  if (!checked) return checked.error();
  std::string items;
  for (const verify::NewItem& item : checked->items) items += item.class_word + ";";
  return "ok " + items;
}

TEST(EditRules, WhatANewTextMayNotDo) {
  const std::string file = "module m;\n  wire a;\n  wire b;\nendmodule\n";
  const auto replace = [&](std::string_view text) { return judged(file, "wire a;", text); };
  EXPECT_EQ(replace("wire   a ;"), "ok declaration;");
  EXPECT_EQ(replace("wire a; wire c;"),
            "the text holds 2 items where one was; `replace` replaces one item with one (an insert adds more)");
  EXPECT_EQ(replace("assign a = 1;"),
            "the text is a assign where a declaration was; `replace` keeps an item's kind (`delete`, then an insert, "
            "to change it)");
  EXPECT_EQ(replace("wire a; /*"), "the file would no longer lex (an unterminated string or comment?)");
  EXPECT_THAT(judged("module m;\n  wire a;\n  wire b; // */\nendmodule\n", "wire a;", "wire a; /*"),
              StartsWith("the text does not lex on its own (rule 1a: "));
  EXPECT_EQ(replace("wire ab"), "the file would no longer parse (3:3: expected `;` (found \"wire\"))")
      << "in a clean file any parse error refuses";
  EXPECT_THAT(replace("wire a;\nendmodule"), StartsWith("the file would no longer parse (5:1: "));
  EXPECT_EQ(judged("module m;\n  wire a;\n  wire b;\nendmodule\n", "wire a;\n  ", "wire a;\n  // c\n  "),
            "the comment at line 3 of the text would belong to the code after it, not to the item (rule 1b); put "
            "the comment before the item or on its last line");
  EXPECT_EQ(judged(file, "wire a;\n  ", "wire a; x"),
            "the token `xwire` at line 2 would run past the text's end into the code after it (rule 1b)");
  EXPECT_EQ(replace("wire b;"), "`b` would be declared twice in one scope");
  EXPECT_EQ(judged(file, "wire b;", "`ifndef X\n  wire c;\n  ", verify::Operation::Insert),
            "the new text holds a `ifdef` whose other half is outside it");
  EXPECT_EQ(judged(file, "wire b;", "`endif\n  wire c;\n  ", verify::Operation::Insert),
            "the new text holds a `endif` whose other half is outside it");
  EXPECT_EQ(judged(file, "", "always @* x = 1;\n", verify::Operation::Insert),
            "a always cannot stand in a file's scope");
  EXPECT_EQ(judged(file, "wire b;", "always @* x = 1;\n  ", verify::Operation::Insert), "ok always;")
      << "inside a module it may stand";
  EXPECT_EQ(judged(file, "wire b;", "  \n  ", verify::Operation::Insert), "the text holds no item");
  EXPECT_EQ(judged(file, "wire b;\n", "", verify::Operation::Delete), "ok ");
}

TEST(EditRules, ParseErrorsFencesAndMacros) {
  const std::string broken = "module m;\n  wire a;\n  assign = 1;\n  assign = 2;\nendmodule\n";
  const std::size_t before = Analysis::of(broken)->errors.size();
  ASSERT_GT(before, 0u);
  EXPECT_EQ(judged(broken, "wire a;", "wire   a;"), "ok declaration;") << "as many errors as before";
  EXPECT_THAT(judged(broken, "wire a;", "assign = 3;"), StartsWith("the file already had "));

  const std::string fenced = "module m;\n  // tarvex: off\n  wire a;\n  // tarvex: on\n  wire b;\nendmodule\n";
  EXPECT_EQ(judged(fenced, "// tarvex: off\n  wire a;", "wire a;"),
            "the edit would remove the fence marker `// tarvex: off` (rule 7); `tarvex: off`/`on` fences are written "
            "by hand, not through these tools");
  const std::string defines = "module m;\n  `define W 1\n  wire a;\nendmodule\n";
  EXPECT_EQ(judged(defines, "wire a;", "`define W 2\n  wire a;", verify::Operation::Replace),
            "the text holds 2 items where one was; `replace` replaces one item with one (an insert adds more)");
}

TEST(EditRules, TheNamesAnItemOwns) {
  const auto analysis = Analysis::of(
      "module m (input a);\n  wire b, c;\n  function f; integer i; endfunction\n"
      "endmodule\n");
  const std::string_view text = analysis->text;
  const auto names_of = [&](std::string_view piece) {
    const std::uint32_t at = static_cast<std::uint32_t>(text.find(piece));
    return verify::owned_names(*analysis, at, at + static_cast<std::uint32_t>(piece.size()));
  };
  EXPECT_THAT(names_of("wire b, c;"), testing::ElementsAre("b", "c"));
  EXPECT_THAT(names_of("function f; integer i; endfunction"), testing::ElementsAre("f")) << "not its body's";
  EXPECT_THAT(names_of(text.substr(0, text.size() - 1)), testing::ElementsAre("m"));
}

class EditItem : public testing::Test {
 protected:
  explicit EditItem(std::initializer_list<std::pair<std::string, std::string>> files) : dir_(files) {}

  Answer edit(const char* arguments) {
    std::string log;
    project_.emplace(project::Project::load({.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}}, log));
    return edit_item(*project_, *json::parse(arguments));
  }
  std::string file(const std::string& path) const { return dir_.read(path); }

  support::TempDir dir_;
  std::optional<project::Project> project_;
};

class Edits : public EditItem {
 protected:
  static constexpr const char* Counter =
      "module counter (input clk, output logic [3:0] q);\n"
      "  // the next value\n"
      "  logic [3:0] n;\n"
      "\n"
      "  wire unused;\n"
      "\n"
      "  assign n = q + 1;\n"
      "  always_ff @(posedge clk) q <= n;\n"
      "endmodule\n"
      "\n"
      "package pkg;\n"
      "  localparam int W = 4;\n"
      "endpackage\n";
  Edits()
      : EditItem({{"counter.sv", Counter},
                  {"fenced.sv",
                   "module f;\n  // tarvex: off\n  wire a;\n"
                   "  // tarvex: on\n  wire b;\nendmodule\n"}}) {}
};

TEST_F(Edits, ReplaceKeepsTheCommentsAndTheNames) {
  Answer answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "  logic [3:0]   n;  \n"})");
  EXPECT_EQ(answer.text, "replaced declaration n counter.sv:3\n");
  EXPECT_THAT(file("counter.sv"), HasSubstr("  // the next value\n  logic [3:0]   n;\n\n"));

  answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "logic [3:0]   n;"})");
  EXPECT_FALSE(answer.error);
  EXPECT_EQ(answer.text, "unchanged declaration n counter.sv:3\n");

  answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "// q plus one\nlogic [3:0]   n;"})");
  EXPECT_EQ(answer.text, "replaced declaration n counter.sv:3\n");
  EXPECT_THAT(file("counter.sv"), HasSubstr("(input clk, output logic [3:0] q);\n  // q plus one\nlogic [3:0]   n;\n"))
      << "a text that starts with a comment takes the place of the item's own";
  answer =
      edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "// the next value\n  logic [3:0]   n;"})");
  EXPECT_EQ(answer.text, "replaced declaration n counter.sv:3\n");

  answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "// renamed\nlogic [3:0] m;"})");
  EXPECT_TRUE(answer.error);
  EXPECT_EQ(answer.text,
            "the text declares `m` where the item declared `n`; `rename` renames a declaration with its references; "
            "nothing written.");
  answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "logic [3:0] n; /*"})");
  EXPECT_THAT(answer.text, StartsWith("the file would no longer lex"));
  EXPECT_THAT(answer.text, HasSubstr(" (in `counter.sv`); nothing written."));
  answer = edit(R"({"file": "counter.sv", "op": "replace", "item": "n", "text": "logic [3:0] n;\nendmodule"})");
  EXPECT_THAT(answer.text, StartsWith("the file would no longer parse (10:1: "));
  answer = edit(R"({"file": "fenced.sv", "op": "replace", "item": "a", "text": "wire  a;"})");
  EXPECT_EQ(answer.text, "`a` lies inside a `// tarvex: off` fence, which no tarvex tool edits; nothing written.");
  EXPECT_EQ(file("counter.sv"),
            std::string(Counter).replace(std::string(Counter).find("logic [3:0] n;"), 14, "logic [3:0]   n;"));
}

TEST_F(Edits, InsertionsTakeBlankLinesAndTheFilesLineBreaks) {
  Answer answer = edit(R"({"file": "counter.sv", "op": "insert_before", "item": "end@counter",
                           "text": "  wire extra;\n"})");
  EXPECT_EQ(answer.text, "inserted declaration extra counter.sv:10\n");
  EXPECT_THAT(file("counter.sv"), HasSubstr("q <= n;\n\n  wire extra;\nendmodule\n"));

  answer = edit(R"({"file": "counter.sv", "op": "insert_after", "item": "W",
                    "text": "localparam int V = 2;\nlocalparam int U = 3;"})");
  EXPECT_EQ(answer.text, "inserted declaration, declaration V, U counter.sv:16–17\n");
  EXPECT_THAT(file("counter.sv"), HasSubstr("W = 4;\n\nlocalparam int V = 2;\nlocalparam int U = 3;\nendpackage\n"));

  answer = edit(R"({"file": "counter.sv", "op": "insert_before", "item": "end", "text": "typedef int t;"})");
  EXPECT_THAT(answer.text, StartsWith("inserted declaration t counter.sv:"));
  EXPECT_THAT(file("counter.sv"), HasSubstr("U = 3;\n\ntypedef int t;\nendpackage\n")) << "the last unit";

  const struct {
    const char* arguments;
    const char* refusal;
  } refusals[] = {
      {R"({"file": "counter.sv", "op": "insert_after", "item": "end@n", "text": "wire z;"})",
       "`n` is not a module, package or class; nothing written."},
      {R"({"file": "counter.sv", "op": "insert_after", "item": "n", "text": "  \n "})",
       "`text` is empty; `op: delete` removes an item; nothing written."},
      {R"({"file": "counter.sv", "op": "insert_after", "item": "n"})", "`insert_after` needs `text`; nothing written."},
      {R"({"file": "counter.sv", "op": "delete", "item": "n", "text": ""})",
       "`delete` takes no `text`; nothing written."},
      {R"({"file": "counter.sv", "op": "insert_after", "item": "clk", "text": "wire z;"})",
       "`clk` is part of a larger item (a port in a module header, an argument, a generate branch), not an item of "
       "its own; edit the enclosing item (`port` for ports); nothing written."},
      {R"({"file": "counter.sv", "op": "insert_after", "item": "n", "text": "`ifdef X\nwire z;"})",
       "the new text holds a `ifdef` whose other half is outside it (in `counter.sv`); nothing written."},
      {R"({"file": "fenced.sv", "op": "delete", "item": "b"})",
       "`b` lies inside a `// tarvex: off` fence, which no tarvex tool edits; nothing written."},
      {R"({"file": "fenced.sv", "op": "insert_before", "item": "a", "text": "wire z;"})",
       "the insertion point lies inside a `// tarvex: off` fence, which no tarvex tool edits; nothing written."},
  };
  const std::string before = file("counter.sv");
  for (const auto& c : refusals) {
    answer = edit(c.arguments);
    EXPECT_TRUE(answer.error) << c.arguments;
    EXPECT_EQ(answer.text, c.refusal) << c.arguments;
  }
  EXPECT_EQ(file("counter.sv"), before);
}

TEST_F(Edits, ADeletionTakesOneOfTwoBlankLines) {
  Answer answer = edit(R"({"file": "counter.sv", "op": "delete", "item": "unused"})");
  EXPECT_EQ(answer.text, "deleted declaration unused counter.sv:5–6\n");
  EXPECT_THAT(file("counter.sv"), HasSubstr("logic [3:0] n;\n\n  assign n = q + 1;\n"));
  answer = edit(R"({"file": "counter.sv", "op": "delete", "item": "n"})");
  EXPECT_EQ(answer.text, "still referenced: counter.sv:5:10 `n`; counter.sv:6:33 `n`; nothing written.");
  answer = edit(R"({"file": "counter.sv", "op": "delete", "item": "assign@5"})");
  EXPECT_EQ(answer.text, "deleted assign counter.sv:5\n");
}

TEST(EditItemLineBreaks, ACrLfFileGetsCrLfOnly) {
  support::TempDir dir({{"a.sv", "module a;\r\n  wire x;\r\nendmodule\r\n"}, {"b.sv", "module b; endmodule"}});
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(dir.absolute("")))}}, log);
  Answer answer = edit_item(project, *json::parse(R"({"file": "a.sv", "op": "insert_after", "item": "x",
                                                      "text": "wire y;\nwire z;"})"));
  EXPECT_EQ(answer.text, "inserted declaration, declaration y, z a.sv:4–5\n");
  EXPECT_EQ(dir.read("a.sv"), "module a;\r\n  wire x;\r\n\r\nwire y;\r\nwire z;\r\nendmodule\r\n");
  answer = edit_item(project, *json::parse(R"({"file": "b.sv", "op": "insert_after", "item": "b",
                                               "text": "module c; endmodule"})"));
  EXPECT_EQ(answer.text, "inserted module c b.sv:3\n");
  EXPECT_EQ(dir.read("b.sv"), "module b; endmodule\n\nmodule c; endmodule\n");
}

// Every place that can still use a deleted declaration blocks the deletion.
class Uses : public EditItem {
 protected:
  Uses()
      : EditItem({{"defs.svh", "localparam int W = 8;\nlocalparam int LONE = 1;\n"},
                  {"top.sv",
                   "`include \"defs.svh\"\n"
                   "module top (input clk);\n"
                   "  logic [W-1:0] v;\n"
                   "  wire s;\n"
                   "  wire k;\n"
                   "  wire t;\n"
                   "  wire g;\n"
                   "  sub u (.*);\n"
                   "  leaf l (.clk);\n"
                   "  `define USE_T t\n"
                   "  specify\n"
                   "    (clk => g) = 1;\n"
                   "  endspecify\n"
                   "  wire sp;\n"
                   "  assign q2 =\n"
                   "`ifdef A\n"
                   "    sp;\n"
                   "`else\n"
                   "    1'b0;\n"
                   "`endif\n"
                   "endmodule\n"
                   "module leaf (input clk);\nendmodule\n"},
                  {"sub.sv", "module sub (input v, input s);\nendmodule\n"},
                  {"calls.sv", "module calls;\n  `CHECK(k)\nendmodule\n"}}) {}
};

TEST_F(Uses, EachKindOfUseIsNamed) {
  const struct {
    const char* item;
    const char* refusal;
  } cases[] = {
      {"W", "still referenced: top.sv:3:10 `W`; nothing written."},
      {"s", "still referenced: bound by `.*` at top.sv:8:10 `s` (module `sub`); nothing written."},
      {"k", "still referenced: possible use (macro) at calls.sv:2 `k`; nothing written."},
      {"t", "still referenced: possible use (macro) at top.sv:10 `t`; nothing written."},
      {"g", "still referenced: top.sv:12:13 `g`; nothing written."},
      {"sp", "still referenced: top.sv:17:5 `sp`; nothing written."},
  };
  for (const auto& c : cases) {
    const std::string file = std::string(c.item) == "W" ? "defs.svh" : "top.sv";
    const std::string arguments = fmt::format(R"({{"file": "{}", "op": "delete", "item": "{}"}})", file, c.item);
    const Answer answer = edit(arguments.c_str());
    EXPECT_TRUE(answer.error) << c.item;
    EXPECT_EQ(answer.text, c.refusal) << c.item;
  }
  EXPECT_EQ(edit(R"({"file": "defs.svh", "op": "delete", "item": "LONE"})").text,
            "deleted declaration LONE defs.svh:2\n");
}

TEST(EditItemUses, AShorthandConnectionToAModuleOfTheSameFile) {
  support::TempDir dir({{"a.sv",
                         "module leaf (input clk);\nendmodule\nmodule top;\n  wire clk;\n  leaf l (.clk);\n"
                         "endmodule\n"}});
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(dir.absolute("")))}}, log);
  const Answer answer = edit_item(project, *json::parse(R"({"file": "a.sv", "op": "delete", "item": "clk@4"})"));
  EXPECT_EQ(answer.text, "still referenced: a.sv:5:12 `clk`; nothing written.");
}

}  // namespace
}  // namespace tarvex_mcp::tools::item
