#include "tarvex_server/features/hover.hpp"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/nav.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::hover {
namespace {

using testing::HasSubstr;
using testing::Not;

vlog_parser::Define define(std::string body, std::optional<std::vector<std::string>> params = std::nullopt) {
  return {.name = "M", .body = std::move(body), .params = std::move(params)};
}

TEST(HoverExpansionTest, OneStepOfSubstitution) {
  struct Case {
    vlog_parser::Define macro;
    std::string_view use;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {define("1"), "`M", std::nullopt},                               // plain body: nothing to expand
      {define("`N + 1"), "`M", "`N + 1"},                              // a nested use: the body itself
      {define("a + b", {{"a", "b = 1"}}), "`M(x, )", "x + 1"},         // an empty argument takes the default
      {define("a + b", {{"a", "b = 1"}}), "`M(x)", std::nullopt},      // one argument for two parameters
      {define("a", {{"a"}}), "`M(f(1, 2))", "f(1, 2)"},                // a comma inside parentheses
      {define("a", {{"a"}}), "`M(\"x, y\")", "\"x, y\""},              // a comma inside a string
      {define("\"a\" `a a_b a", {{"a"}}), "`M(q)", "\"a\" `a a_b q"},  // strings, macro names, other words
      {define("a", {{"a"}}), "`M", std::nullopt},                      // no argument list
      {define("a", {{"a"}}), "`M(x", std::nullopt},                    // an unfinished list
      {define("1", std::vector<std::string>{}), "`M()", "1"},          // empty parentheses, no parameters
      {define("a", {{"a b"}}), "`M(x)", std::nullopt},                 // a parameter that is no name
  };
  for (const Case& c : cases) EXPECT_EQ(expansion(c.macro, c.use), c.expected) << c.use << " " << c.macro.body;
}

TEST(HoverExpansionTest, DefineTexts) {
  EXPECT_EQ(define_text("W", define("8"), std::nullopt, "`W"), "```systemverilog\n`define W 8\n```");
  EXPECT_EQ(define_text("M", define("a", {{"a", "b=2"}}), "defs.svh:3", "`M(1,)"),
            "defined in `defs.svh:3`\n\n```systemverilog\n`define M(a, b=2) a\n```\n\n**expands to**\n\n"
            "```systemverilog\n1\n```");
  EXPECT_EQ(define_text("M", define("`N(a)", {{"a"}}), std::nullopt, "`M(1)"),
            "```systemverilog\n`define M(a) `N(a)\n```\n\n**expands to**\n\n```systemverilog\n`N(1)\n```"
            "\n\n*one step: a nested macro use is left as written*");
  const std::string long_body(2001, 'x');
  const std::string text = define_text("M", define("a", {{"a"}}), std::nullopt, "`M(" + long_body + ")");
  EXPECT_THAT(text, HasSubstr(std::string(2000, 'x') + " …\n```"));
  EXPECT_THAT(text, HasSubstr("\n\n*truncated at 2000 characters*"));
}

std::optional<std::string> section_of(std::string_view text, std::string_view from, std::string_view to) {
  const vlog_parser::LineIndex lines(text);
  const auto start = static_cast<std::uint32_t>(text.find(from));
  const auto end = static_cast<std::uint32_t>(text.find(to) + to.size());
  return fenced_sections(text, lines, {start, end});
}

TEST(HoverSectionTest, LinesCommentsAndCuts) {
  EXPECT_EQ(section_of("// the bus\r\nwire w;\r\n", "wire", ";"), "\n\n```systemverilog\n// the bus\nwire w;\n```");
  // A blank line parts the comment from the declaration.
  EXPECT_EQ(section_of("// old\n\nwire w;\n", "wire", ";"), "\n\n```systemverilog\nwire w;\n```");
  // A comment after the last item goes with it before `endmodule`, not before another declaration.
  EXPECT_EQ(section_of("wire w;\n// tail\nendmodule\n", "wire", ";"), "\n\n```systemverilog\nwire w;\n// tail\n```");
  EXPECT_EQ(section_of("wire w;\n// next\nwire v;\n", "wire", ";"), "\n\n```systemverilog\nwire w;\n```");
  std::string module = "module m;\n";
  for (int line = 0; line < 28; ++line) module += "  wire w" + std::to_string(line) + ";\n";
  module += "endmodule\n";
  EXPECT_EQ(section_of(module, "module", "endmodule"),
            "\n\n```systemverilog\nmodule m;\n  wire w0;\n  wire w1;\n  wire w2;\n  wire w3; …\n```\n\n\n"
            "*shown to 5 lines*");
  const std::string wide = "wire " + std::string(500, 'a') + ";";
  EXPECT_EQ(section_of(wide, "wire", ";"),
            "\n\n```systemverilog\n" + wide.substr(0, 400) + " …\n```\n\n\n*shown to 400 characters*");
  EXPECT_EQ(fenced_sections("x", vlog_parser::LineIndex("x"), {1, 1}), std::nullopt);
}

class HoverTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }
  std::string uri(const std::string& name) const { return *locate::uri_of(path(name)); }
  void index(const std::string& name, const std::string& text) {
    dir.write(name, text);
    workspace.index().update_facts(vlog_semantic::workspace::analyzed_facts(path(name), text).facts);
  }
  void open(const std::string& name, const std::string& text) {
    workspace.install_document(uri(name), state::Document::analysed(path(name), text, workspace.index()));
  }
  std::optional<std::string> card(const std::string& name, std::string_view text, std::string_view word,
                                  std::uint32_t shift = 0) {
    const auto offset = static_cast<std::uint32_t>(text.find(word) + shift);
    const std::optional<Hover> hover = hover_at(workspace, uri(name), offset);
    if (!hover) return std::nullopt;
    return hover->markdown;
  }
};

TEST_F(HoverTest, LocalNamesAndNothing) {
  const std::string text = "module m;\n  // the clock\n  wire clk;\n  assign x = clk;\nendmodule\n";
  open("m.sv", text);
  EXPECT_EQ(card("m.sv", text, "clk;\n  assign"),
            "**net** `clk`\n\n\n\n```systemverilog\n  // the clock\n  wire clk;\n```");
  EXPECT_EQ(card("m.sv", text, "assign"), std::nullopt);  // a keyword
  EXPECT_EQ(card("m.sv", text, "\n"), std::nullopt);      // a blank
  EXPECT_EQ(hover_at(workspace, uri("closed.sv"), 0), std::nullopt);
}

TEST_F(HoverTest, ModuleInAClosedFile) {
  index("leaf.sv", "\n// a leaf\nmodule leaf;\nendmodule\n");
  const std::string text = "module top; leaf u(); endmodule\n";
  open("top.sv", text);
  EXPECT_EQ(card("top.sv", text, "leaf"),
            "**module** — declared in `leaf.sv:3`\n\n```systemverilog\n// a leaf\nmodule leaf;\nendmodule\n```");
  // Edited on disk so that the name moved: the place stays, the lines go.
  dir.write("leaf.sv", "\n\n\n// a leaf\nmodule leaf;\nendmodule\n");
  workspace.forget_views();
  EXPECT_EQ(card("top.sv", text, "leaf"), "**module** — declared in `leaf.sv:3`");
}

TEST_F(HoverTest, Macros) {
  index("a.svh", "`define TWICE(x) x x\n");
  index("b.svh", "`define TWICE(x) (x)\n");
  const std::string text = "`define W 8\n`undef W\nmodule m; wire [`W:0] a = `TWICE(1) + `NONE; endmodule\n";
  open("m.sv", text);
  EXPECT_EQ(card("m.sv", text, "`W:", 1), "```systemverilog\n`define W 8\n```");
  EXPECT_EQ(card("m.sv", text, "`NONE", 1), "`` `NONE `` — no definition found");
  EXPECT_EQ(card("m.sv", text, "`TWICE", 1),
            "`` `TWICE `` is defined 2 times\n\n---\n\ndefined in `a.svh:1`\n\n```systemverilog\n`define TWICE(x) x "
            "x\n```\n\n---\n\ndefined in `b.svh:1`\n\n```systemverilog\n`define TWICE(x) (x)\n```");
  const std::string included = "`include \"b.svh\"\nmodule n; wire a = `TWICE(1); endmodule\n";
  open("n.sv", included);
  EXPECT_EQ(card("n.sv", included, "`TWICE", 1),
            "defined in `b.svh:1`\n\n```systemverilog\n`define TWICE(x) (x)\n```\n\n**expands to**\n\n"
            "```systemverilog\n(1)\n```");
}

TEST_F(HoverTest, AnswersOnBrokenText) {
  const std::string texts[] = {"module m; wire w = `M(", "module m; string s = \"x\n", "`define M(a", ""};
  for (const std::string& text : texts) {
    open("b.sv", text);
    for (std::uint32_t caret = 0; caret <= text.size() + 1; ++caret) hover_at(workspace, uri("b.sv"), caret);
  }
  SUCCEED();
}

}  // namespace
}  // namespace tarvex_server::features::hover
