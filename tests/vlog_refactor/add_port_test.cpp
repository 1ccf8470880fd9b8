// Adding a port: the header edit, the connection of every instance, and the refusals before anything is read.
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/list.hpp"

namespace vlog_refactor::ports {
namespace {

using testing::Project;
using testing::sentences;

base::Result<RefactorEdit> add(const Project& project, std::string_view module, std::string_view declaration) {
  return add_port(project.sources, find::Named{std::string(module)}, declaration);
}

std::string added(const Project& project, std::string_view module, std::string_view declaration, std::string_view path,
                  std::vector<std::string>* warnings = nullptr) {
  const auto result = add(project, module, declaration);
  if (!result) return "refused: " + result.error();
  if (warnings) *warnings = sentences(result->warnings);
  EXPECT_TRUE(testing::elaborates_as_before(project, *result)) << declaration;
  return project.applied(*result).at(std::string(path));
}

TEST(AddPort, HeaderForms) {
  struct Case {
    std::string_view before, after;
  };
  const Case cases[] = {
      {"module m (input a, input b);\nendmodule\n", "module m (input a, input b, output y);\nendmodule\n"},
      {"module m (\n  input a,\n  input b\n);\nendmodule\n",
       "module m (\n  input a,\n  input b,\n  output y\n);\nendmodule\n"},
      {"module m;\nendmodule\n", "module m (output y);\nendmodule\n"},
      {"module m #(parameter W = (8));\nendmodule\n", "module m #(parameter W = (8)) (output y);\nendmodule\n"},
      {"module m ();\nendmodule\n", "module m (output y);\nendmodule\n"},
      {"module m (a);\n  input a;\nendmodule\n", "module m (a, y);\n  input a;\n  output y;\nendmodule\n"},
      {"module m (a);\nendmodule\n", "module m (a, y);\n  output y;\nendmodule\n"},
      // The header's import ends in a `;` that is not the header's end.
      {"module m import p::*; ();\nendmodule\npackage p;\nendpackage\n",
       "module m import p::*; (output y);\nendmodule\npackage p;\nendpackage\n"},
      // A CR LF file gets CR LF.
      {"module m (\r\n  input a // clock\r\n);\r\nendmodule\r\n",
       "module m (\r\n  input a, // clock\r\n  output y\r\n);\r\nendmodule\r\n"},
  };
  for (const Case& c : cases) {
    const Project project{{"m.sv", std::string(c.before)}};
    EXPECT_EQ(added(project, "m", "  output y ", "m.sv"), c.after) << c.before;
  }
}

TEST(AddPort, RefusesBadDeclarationsBeforeReadingFiles) {
  const Project project{{"m.sv", "module m (input a);\nendmodule\n"}};
  struct Case {
    std::string_view declaration, refusal;
  };
  const Case cases[] = {
      {"   ", "a port declaration cannot be empty."},
      {"input a // x", "a port declaration tarvex writes into a header must carry no comment."},
      {"input `W b",
       "a port declaration tarvex writes into a header must contain no compiler directive or macro call: tarvex does "
       "not preprocess."},
      {"logic b",
       "`logic b` does not say a direction; a port tarvex adds must start with `input`, `output` or "
       "`inout`."},
      {"input b, c", "`input b, c` is not a single ANSI port declaration."},
      {"input b,", "`input b,` is not a single ANSI port declaration."},
      {"input b;", "`input b;` is not a single ANSI port declaration."},
      {"input a", "`m` already has a port named `a`."},
  };
  for (const Case& c : cases) {
    const auto result = add(project, "m", c.declaration);
    ASSERT_FALSE(result) << c.declaration;
    EXPECT_EQ(result.error(), c.refusal);
  }
  const Project import_only{{"m.sv", "module m import p::*;;\nendmodule\npackage p;\nendpackage\n"}};
  EXPECT_EQ(add(import_only, "m", "input b").error(),
            "`m` writes an `import` in its header and has no port list; write `()` first and tarvex will fill it in.");
}

// A named list ending in a line comment, with the signal visible, a named list without it, a positional one and
// a `.*` with and without it: `.*` binds only a signal of the port's name, so where there is none the new port is
// connected beside it.
TEST(AddPort, ConnectsEveryInstanceByItsForm) {
  const Project project{
      {"sub.sv", "module sub (input a);\nendmodule\n"},
      {"top.sv",
       "module top;\n  wire a, en;\n  sub u0 (\n    .a(a) // last\n  );\n  sub u5 (.*);\nendmodule\n"
       "module other;\n  wire a;\n  sub u1 (.a(a));\n  sub u2 (a);\n  sub u3 (.*);\n  sub u4 ();\nendmodule\n"},
  };
  std::vector<std::string> warnings;
  EXPECT_EQ(added(project, "sub", "input en", "top.sv", &warnings),
            "module top;\n  wire a, en;\n  sub u0 (\n    .a(a), // last\n    .en(en)\n  );\n  sub u5 (.*);\nendmodule\n"
            "module other;\n  wire a;\n  sub u1 (.a(a), .en(/* TODO: connect */));\n  sub u2 (a, );\n"
            "  sub u3 (.*, .en(/* TODO: connect */));\n  sub u4 ();\nendmodule\n");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "`u4` at top.sv:13 writes an empty connection list, so `en` is left unconnected there.",
                          "no signal named `en` is in scope at `u1` (top.sv:10), `u3` (top.sv:12), so its connection "
                          "was left as `/* TODO: connect */`.",
                          "no signal named `en` is in scope at `u2` (top.sv:11), so the new positional connection was "
                          "left empty.",
                      }));
}

// Instance names repeat across modules: the `u` that `.*` binds to `en` stays as it is beside the `u` that gets a
// connection of its own.
TEST(AddPort, ConnectsBesideAWildcardOnlyWhereNoSignalBinds) {
  const Project project{
      {"sub.sv", "module sub (input a);\nendmodule\n"},
      {"top.sv",
       "module top;\n  wire a, en;\n  sub u (.*);\nendmodule\nmodule other;\n  wire a;\n  sub u (.*);\nendmodule\n"},
  };
  EXPECT_EQ(added(project, "sub", "input en", "top.sv"),
            "module top;\n  wire a, en;\n  sub u (.*);\nendmodule\nmodule other;\n  wire a;\n"
            "  sub u (.*, .en(/* TODO: connect */));\nendmodule\n");
}

// An instance may connect a port its module does not declare yet, by name or by the shorthand; adding that port
// gives the connection its meaning, and the instance is left as it is.
TEST(AddPort, AnInstanceThatAlreadyConnectsThePortIsLeftAsItIs) {
  const std::string top =
      "module top;\n  wire a, y;\n  m u5 (.a(a), .y(y));\n  m u6 (.a(a), .b(a), .y);\n  m u7 (.a(a), .b(a));\n"
      "endmodule\n";
  const Project project{{"m.sv", "module m (input a, input b);\nendmodule\n"}, {"top.sv", top}};
  const auto result = add(project, "m", "output y");
  ASSERT_TRUE(result) << result.error();
  const auto texts = project.applied(*result);
  EXPECT_EQ(texts.at("m.sv"), "module m (input a, input b, output y);\nendmodule\n");
  EXPECT_EQ(texts.at("top.sv"),
            "module top;\n  wire a, y;\n  m u5 (.a(a), .y(y));\n  m u6 (.a(a), .b(a), .y);\n"
            "  m u7 (.a(a), .b(a), .y(y));\nendmodule\n");
  // Before the edit the connections name a port `m` lacks; after it, the project elaborates.
  EXPECT_TRUE(testing::elaborates(texts));
}

TEST(AddPort, RefusesWhatItCannotPlace) {
  struct Case {
    std::string_view text, refusal;
  };
  const Case cases[] = {
      {"module m (input a, input b);\nendmodule\nmodule t;\n  m u (x);\nendmodule\n",
       "`u` in m.sv connects 1 of `m`'s 2 port(s) by position, so tarvex cannot tell where a new one goes; give it "
       "named connections first."},
      {"module m (\n`ifdef X\n  input a,\n`endif\n  input b\n);\nendmodule\n", ""},
      {"module m (\n  input a,\n`ifdef X\n  input b\n);\nendmodule\n",
       "`m`'s port list is conditionally compiled, and the new port would land inside the arm opened by `` `ifdef X `` "
       "at m.sv:3; a port added to one arm of an `ifdef does not exist in the other, so tarvex made no edits — place "
       "it by hand."},
      // An instance whose connection list ends inside a conditional arm.
      {"module m (input a);\nendmodule\nmodule t;\n  wire a;\n  m u (\n`ifdef X\n    .a(a)\n`endif\n  );\n"
       "endmodule\n",
       "the connection list of `u` is conditionally compiled, and the new port would land inside the arm opened by "
       "`` `ifdef X `` at m.sv:6; a port added to one arm of an `ifdef does not exist in the other, so tarvex made "
       "no edits — place it by hand."},
  };
  for (const Case& c : cases) {
    const Project project{{"m.sv", std::string(c.text)}};
    const auto result = add(project, "m", "output y");
    if (c.refusal.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_TRUE(testing::elaborates_as_before(project, *result)) << c.text;
      ASSERT_EQ(result->warnings.size(), 1u);
      EXPECT_EQ(result->warnings[0].sentence,
                "`m`'s port list carries compiler directives (`` `ifdef X `` at m.sv:2, and 1 more), so what ports it "
                "declares depends on the configuration; tarvex added the port outside every conditional arm.");
      continue;
    }
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.refusal);
  }
}

// The one-letter words of a text stand for list elements.
std::vector<TextRange> letters(std::string_view text) {
  const auto letter = [&](std::size_t at) { return at < text.size() && std::isalpha(text[at]); };
  const auto in_comment = [&](std::size_t at) {
    const std::size_t line = text.rfind('\n', at);
    const std::string_view before =
        text.substr(line == std::string_view::npos ? 0 : line, at - (line == std::string_view::npos ? 0 : line));
    return before.contains("//") || before.contains("/*");
  };
  std::vector<TextRange> spans;
  for (std::uint32_t at = 0; at < text.size(); ++at) {
    if (letter(at) && (at == 0 || !letter(at - 1)) && !letter(at + 1) && !in_comment(at)) {
      spans.push_back({at, at + 1});
    }
  }
  return spans;
}

TEST(PortList, TextSurgery) {
  using list::Found;
  struct Append {
    std::string_view text, element, after;
  };
  const Append appends[] = {
      {"(a, b)", "c", "(a, b, c)"},
      {"(\n  a,\n  b\n)", "c", "(\n  a,\n  b,\n  c\n)"},
      {"(a, b /* note */)", "c", "(a, b /* note */, c)"},
      {"(a, b // last\n)", "c", "(a, b, // last\nc\n)"},
      {"()", "c", "(c)"},
  };
  for (const Append& c : appends) {
    const std::string text(c.text);
    const std::vector<TextRange> spans = letters(text);
    const auto edits = list::append_to_list(text, Found{true, 0}, spans, c.element);
    EXPECT_EQ(vlog_refactor::apply(text, edits), c.after) << c.text;
  }
  EXPECT_TRUE(list::append_to_list("x", Found{}, {}, "c").empty());

  struct Remove {
    std::string_view text;
    std::size_t index;
    std::string_view after;
  };
  const Remove removes[] = {
      {"(a, b, c)", 1, "(a, c)"},
      {"(a, b, c)", 2, "(a, b)"},
      {"(\n  a,\n  b,\n  c\n)", 1, "(\n  a,\n  c\n)"},
      {"(\n  a, // note\n  b\n)", 1, "(\n  a // note\n)"},
      {"(a)", 0, "()"},
  };
  for (const Remove& c : removes) {
    const std::string text(c.text);
    const std::vector<TextRange> spans = letters(text);
    const auto edits = list::remove_element(text, spans, c.index);
    ASSERT_TRUE(edits);
    EXPECT_EQ(vlog_refactor::apply(text, *edits), c.after) << c.text;
  }
  EXPECT_EQ(list::remove_element("(a)", std::vector<TextRange>{{1, 2}}, 1).error(),
            "tarvex lost track of the element it was removing.");
  EXPECT_EQ(list::comma_after("a /* , */ // ,\n ;", 1).is_comma, false);
  EXPECT_EQ(list::line_indent("x  y", 3), "");
  EXPECT_EQ(list::whole_line("  a b\n", {2, 3}), (TextRange{2, 3}));
  EXPECT_EQ(list::whole_line("x\n  a \ny", {4, 5}), (TextRange{2, 7}));
}

}  // namespace
}  // namespace vlog_refactor::ports
