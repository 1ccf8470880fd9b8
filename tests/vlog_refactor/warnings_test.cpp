// The warnings of a rename for what it leaves unchanged: each kind of leftover, and what the reach of a declaration
// inside a module keeps out.
#include "vlog_refactor/rename/warnings.hpp"

#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Project;
using testing::sentences;

std::vector<std::string> warnings_of(const Project& project, std::string_view path, std::string_view word, int nth,
                                     std::string_view to) {
  const auto result = project.rename(path, word, nth, to);
  if (!result) return {"refused: " + result.error()};
  return sentences(result->warnings);
}

TEST(RenameWarnings, MacrosAndTheirArguments) {
  const Project project{
      {"p.sv", "package p;\n  parameter int x = 1;\nendpackage\n"},
      {"m.sv",
       "`define x 1\n`undef x\n`define USE(a) (a + 1)\n`define DOT(a) a.x\nmodule m;\n  import p::*;\n"
       "  int y = `USE(x) + `USE(x);\n  int z = `USE(b.x);\nendmodule\n"},
  };
  EXPECT_THAT(
      warnings_of(project, "p.sv", "x", 0, "w"),
      ElementsAre(
          "`x` is also a macro defined at m.sv:1; macro names and macro uses are never renamed.",
          "`x` is also a macro undefined at m.sv:2; macro names and macro uses are never renamed.",
          "`x` appears in the body of macro `DOT` at m.sv:4 and was left unchanged; tarvex does not preprocess.",
          "`x` appears in the arguments of the macro invocation `USE` at m.sv:7 and was left unchanged; a "
          "macro invocation is one opaque token to tarvex, which does not expand macros.",
          "`x` appears in the arguments of the macro invocation `USE` at m.sv:8 and was left unchanged; a "
          "macro invocation is one opaque token to tarvex, which does not expand macros."));
}

TEST(DefineSites, ReadParameterDefaultsAndDots) {
  const std::vector<scope::Source> sources{
      {"m.sv", "`define WITH(w = x) (w + 1)\n`define OWN(x) (x + 1)\n`define DOT(a) a.x\n`define x\n`undef x\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  std::optional<vlog_parser::LineIndex> lines;
  const auto sites = rename::warnings::define_sites_with(scope, 0, "x", lines);
  using Kind = rename::warnings::DefineSite::Kind;
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0].kind, Kind::Spelled);
  EXPECT_THAT(sites[0].params, ElementsAre("w = x"));
  EXPECT_TRUE(sites[0].in_defaults);
  EXPECT_FALSE(sites[1].in_defaults);
  EXPECT_TRUE(sites[2].dotted);
  EXPECT_EQ(sites[3].kind, Kind::Define);
  EXPECT_EQ(sites[4].kind, Kind::Undef);
  EXPECT_EQ(sites[4].line, 5u);
}

TEST(RenameWarnings, AWireInAModuleReachesOnlyItsHome) {
  const Project project{
      {"m.sv", "module m;\n  wire w;\n  assign w = 1'b0;\nendmodule\n"},
      {"other.sv", "`define TOUCH(a) (a)\nmodule other;\n  wire v = `TOUCH(w);\nendmodule\n"},
  };
  EXPECT_THAT(warnings_of(project, "m.sv", "w", 0, "k"), IsEmpty());
}

TEST(RenameWarnings, UnresolvedQualifiedNamesAndSiblingArms) {
  const Project project{
      {"m.sv",
       "module m;\n  if (1) begin : g\n    wire w;\n  end else begin : g\n    wire w;\n  end\n"
       "  int k = q::w;\nendmodule\n"},
  };
  EXPECT_THAT(warnings_of(project, "m.sv", "w", 0, "v"),
              ElementsAre("`w` at m.sv line(s) 7 could not be resolved — nothing in the indexed workspace answers "
                          "`q::w`, so tarvex records no reference there and it was left unchanged.",
                          "`w` is also declared at m.sv:5, in another arm labelled `g`; a path `g.w` now names only "
                          "the renamed arm's declaration, and that one was left unchanged."));
}

// A caller lists the places still to look at and leaves out those a warning names, so each warning carries its kind,
// its file and its lines as values beside the sentence.
struct WarningPlace {
  Warning::Kind kind;
  std::string file;
  std::vector<std::uint32_t> lines;

  friend bool operator==(const WarningPlace&, const WarningPlace&) = default;
  friend std::ostream& operator<<(std::ostream& out, const WarningPlace& place) {
    out << static_cast<int>(place.kind) << " " << place.file << " [";
    for (const std::uint32_t line : place.lines) out << line << " ";
    return out << "]";
  }
};

std::vector<WarningPlace> places_of(const base::Result<RefactorEdit>& renamed) {
  std::vector<WarningPlace> places;
  if (!renamed) return places;
  for (const Warning& warning : renamed->warnings) {
    places.push_back({warning.kind, warning.file.display(), warning.lines});
  }
  return places;
}

// A rename from the first declaration of `word` in `path`, and the warnings it must give.
struct WarningCase {
  std::string_view name;
  Project project;
  std::string_view path, word, to;
  std::vector<WarningPlace> places;
};

void expect_warnings(std::span<const WarningCase> cases) {
  for (const WarningCase& c : cases) {
    EXPECT_THAT(places_of(c.project.rename(c.path, c.word, 0, c.to)), ElementsAreArray(c.places)) << c.name;
  }
}

TEST(RenameWarnings, EachWarningNamesItsKindFileAndLines) {
  using Kind = Warning::Kind;
  const WarningCase cases[] = {
      {"macros",
       Project{{"p.sv", "package p;\n  parameter int x = 1;\nendpackage\n"},
               {"m.sv",
                "`define x 1\n`undef x\n`define DOT(a) a.x\nmodule m;\n  import p::*;\n  int y = `DOT(x);\n"
                "endmodule\n"}},
       "p.sv",
       "x",
       "w",
       {{Kind::MacroDefined, "m.sv", {1}},
        {Kind::MacroDefined, "m.sv", {2}},
        {Kind::MacroBody, "m.sv", {3}},
        {Kind::MacroArgument, "m.sv", {6}}}},
      {"paths",
       Project{{"sub.sv", "module sub (input p);\nendmodule\n"},
               {"top.sv",
                "module top;\n  wire w;\n  sub u (.p(w));\n  wire a = nowhere.p;\n  wire b = nowhere.p | nowhere.p;\n"
                "endmodule\n"},
               {"mid.sv", "module mid;\n  wire c = far.p;\nendmodule\n"}},
       "sub.sv",
       "p",
       "d",
       {{Kind::UnresolvedPath, "mid.sv", {2}}, {Kind::UnresolvedPath, "top.sv", {4, 5}}}},
      {"qualified names and arms",
       Project{{"m.sv",
                "module m;\n  if (1) begin : g\n    wire w;\n  end else begin : g\n    wire w;\n  end\n"
                "  int k = q::w;\n  int j = q::w;\nendmodule\n"}},
       "m.sv",
       "w",
       "v",
       {{Kind::Unresolved, "m.sv", {7, 8}}, {Kind::SiblingArm, "m.sv", {5}}}},
      {"included text",
       Project{{"m.sv", "module m;\n  wire x;\n  `include \"body.vh\"\nendmodule\n"},
               {"body.vh", "assign y = x;\n\nassign z = x;\n"}},
       "m.sv",
       "x",
       "z",
       {{Kind::Included, "body.vh", {1, 3}}}},
  };
  expect_warnings(cases);
}

// A use that no model records: in a file that is only pasted into others, wherever it is included, and after a
// construct the tolerant parse skipped. Each is told with its lines; the reach of a module's own wire keeps
// headers included elsewhere out.
TEST(RenameWarnings, UsesNoModelRecordsAreToldWhereverTheyStand) {
  using Kind = Warning::Kind;
  const WarningCase cases[] = {
      {"included anywhere",
       Project{
           {"pkg.sv", "package p;\n  typedef logic [3:0] t;\nendpackage\n"},
           {"m.sv", "module m import p::*; ();\n  `include \"inc.svh\"\nendmodule\n"},
           {"inc.svh", "t z;\n\nt x;\nlogic t2;\n"},
           {"q.sv", "package q;\n  import p::*;\n  class c;\n    `include \"sub/body.svh\"\n  endclass\nendpackage\n"},
           {"sub/body.svh", "task run();\n  t v;\n  int t;\n  t = 1;\nendtask\n"}},
       "pkg.sv",
       "t",
       "u",
       {{Kind::Included, "inc.svh", {1, 3}}, {Kind::Included, "sub/body.svh", {2}}}},
      {"a module's wire",
       Project{{"m.sv", "module m;\n  wire w;\n  assign w = 1'b0;\nendmodule\n"},
               {"n.sv", "module n;\n  wire w;\n  `include \"use.svh\"\nendmodule\n"},
               {"use.svh", "assign w = 1'b1;\n"}},
       "m.sv",
       "w",
       "k",
       {}},
      {"after a parse error",
       Project{
           {"pkg.sv", "package p;\n  typedef logic [3:0] t;\nendpackage\n"},
           {"e.sv", "module e import p::*; ();\n  for (int i = 0; i < 2; i++) begin end\n  t y;\nendmodule\n"},
           {"f.sv", "module f import p::*; ();\n  t a;\n  for (int i = 0; i < 2; i++) begin end\n  t b;\nendmodule\n"}},
       "pkg.sv",
       "t",
       "u",
       {{Kind::Unread, "e.sv", {3}}, {Kind::Unattributed, "f.sv", {4}}}},
      // The `end` after the loop closes the module, so the uses that follow are read outside it, past its import,
      // and lead nowhere; in a file that parses, such a use is no sign of text lost.
      {"after a parse error that ends the module",
       Project{{"pkg.sv", "package p;\n  typedef logic [3:0] t;\nendpackage\n"},
               {"h.sv",
                "module h import p::*; ();\n  for (int i = 0; i < 2; i++) begin end\n  ;\n  t y;\n  always_comb begin\n"
                "    for (int i = 0; i < 2; i++) begin end\n    x = t;\n  end\nendmodule\n"},
               {"g.sv",
                "module g import p::*; ();\n  t a;\n  for (int i = 0; i < 2; i++) begin end\n  ;\n  t b;\nendmodule\n"},
               {"n.sv", "module n;\n  t c;\nendmodule\n"}},
       "pkg.sv",
       "t",
       "u",
       {{Kind::Unread, "g.sv", {5}}, {Kind::Unread, "h.sv", {4, 7}}}},
      // A `;` left out runs the statement on into the next: both instances are skipped, and a lone one after a
      // declaration with it.
      {"instances after a missing `;`",
       Project{{"leaf.sv", "module leaf (input logic a);\nendmodule\n"},
               {"top.sv", "module top;\n  logic a;\n  leaf u_leaf (.a(a))\n  leaf u_leaf2 (.a(a));\nendmodule\n"},
               {"one.sv", "module one;\n  logic a\n  leaf u_leaf (.a(a));\nendmodule\n"}},
       "leaf.sv",
       "leaf",
       "leaf2",
       {{Kind::Unread, "one.sv", {3}}, {Kind::Unread, "top.sv", {3, 4}}}},
      // Read on its own, a class whose base another included file declares leads its uses nowhere; the include is
      // the one reason they were left, told once.
      {"a package's type in the classes it includes",
       Project{{"pkg.sv",
                "package p;\n  typedef enum {A, B} e_t;\n  `include \"c.svh\"\n  `include \"d.svh\"\nendpackage\n"},
               {"c.svh", "class c;\n  e_t x;\nendclass\n"},
               {"d.svh", "class d extends c;\n  e_t y;\n  function void f();\n    e_t z;\n  endfunction\nendclass\n"}},
       "pkg.sv",
       "e_t",
       "kind_t",
       {{Kind::Included, "c.svh", {2}}, {Kind::Included, "d.svh", {2, 4}}}},
      {"an included file with a parse error",
       Project{{"pkg.sv", "package p;\n  typedef logic [3:0] t;\n  `include \"k.svh\"\nendpackage\n"},
               {"k.svh", "class k;\n  t a;\n  for (int i = 0; i < 2; i++) begin end\n  t b;\nendclass\n"}},
       "pkg.sv",
       "t",
       "u",
       {{Kind::Unread, "k.svh", {2, 4}}}},
  };
  expect_warnings(cases);
}

// Two designs side by side hold files of the same names; each list includes the sequence beside it, so the one of
// the other design is named with its own includer, not as the renamed package's.
TEST(RenameWarnings, AnIncludeReachesTheFileBesideItsIncluder) {
  const Project project{
      {"a/pkg.sv", "package pa;\n  typedef logic [3:0] t;\n  `include \"list.svh\"\nendpackage\n"},
      {"a/list.svh", "`include \"seq.svh\"\n"},
      {"a/seq.svh", "class sa;\n  t x;\nendclass\n"},
      {"b/pkg.sv", "package pb;\n  `include \"list.svh\"\nendpackage\n"},
      {"b/list.svh", "`include \"seq.svh\"\n"},
      {"b/seq.svh", "class sb;\n  t y;\nendclass\n"},
  };
  EXPECT_THAT(
      warnings_of(project, "a/pkg.sv", "t", 0, "u"),
      ElementsAre("a/seq.svh:2: `t` is used in a file `a/pkg.sv` includes and was left unchanged; tarvex does "
                  "not rename inside included text.",
                  "b/seq.svh:2: `t` is used in a file `b/list.svh` includes and was left unchanged; tarvex does "
                  "not rename inside included text."));
}

}  // namespace
}  // namespace vlog_refactor
