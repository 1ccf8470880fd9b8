// Removing a port: the header and body edits, the connections, and every use that must refuse it.
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/remove.hpp"

namespace vlog_refactor::ports {
namespace {

using testing::Project;
using testing::sentences;

// Removes the port spelled by the `nth` whole word `word` of m.sv; what it writes must elaborate as before.
base::Result<Removal> remove(const Project& project, std::string_view word, int nth = 0) {
  base::Result<Removal> result = removal(project.sources, base::Path("m.sv"), project.at("m.sv", word, nth));
  if (result) {
    EXPECT_TRUE(testing::elaborates_as_before(project, result->edit)) << "removing " << word;
  }
  return result;
}

TEST(RemovePort, HeaderAndBodyForms) {
  struct Case {
    std::string_view before, word;
    int nth;
    std::string_view after;
  };
  const Case cases[] = {
      {"module m(input a, input b, output c);\nendmodule\n", "b", 0, "module m(input a, output c);\nendmodule\n"},
      // `c` takes its head from `b`: it keeps it.
      {"module m(input a, output [7:0] b, c);\nendmodule\n", "b", 0, "module m(input a, output [7:0] c);\nendmodule\n"},
      {"module m(input a, logic b, c);\nendmodule\n", "b", 0, "module m(input a, logic c);\nendmodule\n"},
      {"module m(a, b);\n  input a;\n  input b;\nendmodule\n", "a", 0, "module m(b);\n  input b;\nendmodule\n"},
      {"module m(a, b);\n  input a, b;\nendmodule\n", "a", 1, "module m(b);\n  input b;\nendmodule\n"},
      {"module m(\n  input a, // first\n  input b\n);\nendmodule\n", "b", 0,
       "module m(\n  input a // first\n);\nendmodule\n"},
  };
  for (const Case& c : cases) {
    const Project project{{"m.sv", std::string(c.before)}};
    const auto result = remove(project, c.word, c.nth);
    ASSERT_TRUE(result) << c.before << result.error();
    EXPECT_EQ(project.applied(result->edit).at("m.sv"), c.after);
  }
}

TEST(RemovePort, DisconnectsEveryInstanceAndWarns) {
  const Project project{
      {"m.sv", "module m(input a, output [7:0] b, c);\nendmodule\n"},
      {"t.sv",
       "module t;\n  wire x, y, b;\n  m u0(.a(x), .b(x & y), .c());\n  m u1(.b), u2(.b());\n  m u3(.*);\n"
       "  m u4(.*, .b(b));\n  m u5();\nendmodule\n"},
  };
  const auto result = remove(project, "b");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->count, 4u);
  EXPECT_EQ(project.applied(result->edit).at("t.sv"),
            "module t;\n  wire x, y, b;\n  m u0(.a(x), .c());\n  m u1(), u2();\n  m u3(.*);\n"
            "  m u4(.*);\n  m u5();\nendmodule\n");
  EXPECT_EQ(
      sentences(result->edit.warnings),
      (std::vector<std::string>{
          "`.b(x & y)` at t.sv:3 was deleted with the port.",
          "`u3` at t.sv:5 connects with `.*`, so nothing was removed there; the signal it bound `b` to may now be "
          "unused.",
      }));
}

TEST(RemovePort, Refusals) {
  struct Case {
    std::string_view m, t, word, refusal;
  };
  const Case cases[] = {
      {"module m(input a, input b);\n  wire w;\n  assign w = b;\n\n  assign w = b | b;\nendmodule\n", "", "b",
       "`b` is still used inside `m` at m.sv:3, 5; remove those uses first."},
      // A shorthand connection, and a `.*` to a module that has the port, use it without a reference.
      {"module m(input a, input b);\n  sub s(.b);\nendmodule\nmodule sub(input b);\nendmodule\n", "", "b",
       "`b` is still used inside `m` at m.sv:2; remove those uses first."},
      {"module m(input a, input b);\n  sub s(.*);\nendmodule\nmodule sub(input b);\nendmodule\n", "", "b",
       "`b` is still used inside `m` at m.sv:2; remove those uses first."},
      {"module m(input a, input b);\nendmodule\n", "module t;\n  m u1(x, y);\nendmodule\n", "a",
       "`u1` in t.sv connects `m`'s ports by position; dropping one would silently re-bind the rest, so tarvex made "
       "no edits — give it named connections first."},
      // `y` connects `b`, not the last port, however short the list is.
      {"module m(input a, input b, input c);\nendmodule\n", "module t;\n  m u1(x, y, z);\n  m u2(x, y);\nendmodule\n",
       "b",
       "`u1` in t.sv connects `m`'s ports by position; dropping one would silently re-bind the rest, so tarvex made "
       "no edits — give it named connections first."},
      {"module m(input a, output b, logic c);\nendmodule\n", "", "b",
       "`c` takes its direction from `b`, so removing `b` would change it; write `c`'s direction first."},
      {"module m(a);\n  wire a;\nendmodule\n", "", "a", "`a` has no declaration in the body of `m`."},
      {"module m(a);\n  input a;\n  input z;\nendmodule\n", "", "z", "there is no module port at this position."},
      // Removing `c` would leave `input a, )` where `X` is not defined.
      {"module m(\n  input a,\n`ifdef X\n  input b,\n`endif\n  input c\n);\nendmodule\n", "", "c",
       "a compiler directive stands between `c` and the comma that goes with it in `m`'s port list, so removing it "
       "would break the list in some configuration; no edits were made."},
  };
  for (const Case& c : cases) {
    Project project{{"m.sv", std::string(c.m)}};
    if (!c.t.empty()) project = Project{{"m.sv", std::string(c.m)}, {"t.sv", std::string(c.t)}};
    const auto result = remove(project, c.word);
    ASSERT_FALSE(result) << c.m;
    EXPECT_EQ(result.error(), c.refusal);
  }
}

// What `port` add writes, `port` remove takes back: its placeholder `/* TODO: connect */` is no comment of the
// user's, and the positional slot it appends at the end re-binds nothing when it goes.
TEST(RemovePort, UndoesAnAddedPort) {
  struct Case {
    std::string_view m, t;
  };
  const Case cases[] = {
      {"module m(input a, input b);\nendmodule\n", "module t;\n  wire x, y;\n  m u(.a(x), .b(y));\nendmodule\n"},
      {"module m(input a, input b);\nendmodule\n", "module t;\n  wire x, n;\n  m u(.a(x));\nendmodule\n"},
      {"module m(input a, input b);\nendmodule\n", "module t;\n  wire x, y;\n  m u(x, y);\nendmodule\n"},
      {"module m(input a, input b);\nendmodule\n", "module t;\n  wire x, y, n;\n  m u(x, y), v(y, x);\nendmodule\n"},
      {"module m(input a);\nendmodule\n", "module t;\n  wire x;\n  m u(x);\n  m v(.a(x));\nendmodule\n"},
      {"module m ();\nendmodule\n", "module t;\n  m u ();\nendmodule\n"},
      {"module m (\n  input a, // clock\n  input b  // reset\n);\nendmodule\n",
       "module t;\n  wire x, y;\n  m u (\n    .a(x), // first\n    .b(y)  // last\n  );\n  m v (\n    x,\n    y\n  );\n"
       "endmodule\n"},
      {"module m(input a, input b);\nendmodule\n",
       "module t;\n  wire x, y;\n  m u (\n    x, // a\n    y  // b\n  );\n  m v (x, y /* b */);\nendmodule\n"},
      {"module m(input a, input b);\r\nendmodule\r\n",
       "module t;\r\n  wire x, y;\r\n  m u (\r\n    x,\r\n    y\r\n  );\r\nendmodule\r\n"},
      {"module m(a, b);\n  input a;\n  input b; // last\nendmodule\n",
       "module t;\n  wire x, y;\n  m u(.a(x), .b(y) /* b */);\n  m v(x, y);\nendmodule\n"},
  };
  for (const Case& c : cases) {
    const Project project{{"m.sv", std::string(c.m)}, {"t.sv", std::string(c.t)}};
    const auto added = add_port(project.sources, find::Named{"m"}, "input wire n");
    ASSERT_TRUE(added) << c.m << c.t << added.error();
    std::map<std::string, std::string> texts = project.applied(*added);
    const Project grown{{"m.sv", texts.at("m.sv")}, {"t.sv", texts.at("t.sv")}};
    const auto removed = remove(grown, "n");
    ASSERT_TRUE(removed) << texts.at("m.sv") << texts.at("t.sv") << removed.error();
    texts = grown.applied(removed->edit);
    EXPECT_EQ(texts.at("m.sv"), c.m);
    EXPECT_EQ(texts.at("t.sv"), c.t);
  }
}

TEST(RemovePort, ADotStarToAModuleWithoutThePortIsNoUse) {
  const Project project{
      {"m.sv", "module m(input a, input b);\n  sub s(.*);\nendmodule\nmodule sub(input a);\nendmodule\n"}};
  const auto result = remove(project, "b");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(project.applied(result->edit).at("m.sv"),
            "module m(input a);\n  sub s(.*);\nendmodule\nmodule sub(input a);\nendmodule\n");
}

}  // namespace
}  // namespace vlog_refactor::ports
