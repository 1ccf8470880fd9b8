#include "tarvex_mcp/tools/read.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/tools/find.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools {
namespace {

using testing::ElementsAre;

class Read : public testing::Test {
 protected:
  Read()
      : dir_({{".git/HEAD", ""},
              {"rtl/core.sv",
               "module core (input clk);\n"
               "  wire a, b;\n"
               "  logic tmp;\n"
               "  task t1; logic tmp; endtask\n"
               "  always_ff @(posedge clk)\n"
               "    tmp <= a;\n"
               "  generate if (1) begin : g\n"
               "    initial tmp = 0;\n"
               "  end endgenerate\n"
               "endmodule"},
              {"rtl/pkg.sv", "package pkg;\n  parameter int WIDTH = 8;\nendpackage\n`define WIDTH 4\n"},
              {"rtl/top.sv", "module top;\n  core u_core (.clk());\n  localparam int W = pkg::WIDTH;\nendmodule\n"}}) {}

  project::Project& project() {
    if (!project_)
      project_ = project::Project::load({.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}}, log_);
    project_->walked = false;
    return *project_;
  }

  Answer call(const std::string& arguments) { return read::read(project(), *json::parse(arguments)); }

  support::TempDir dir_;
  std::optional<project::Project> project_;
  std::string log_;
};

TEST_F(Read, ItemsByNameKindAndLine) {
  struct Case {
    std::string arguments;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"item": " top "})",
       "rtl/top.sv:1\u20134\nmodule top;\n  core u_core (.clk());\n  localparam int W = pkg::WIDTH;\nendmodule\n"},
      // A net of a declaration of several names selects the declaration; the end of the file gets its newline.
      {R"({"item": "b"})", "rtl/core.sv:2\nwire a, b;\n"},
      {R"({"item": "port:clk"})", "rtl/core.sv:1\ninput clk\n"},
      {R"({"item": "tmp@4"})", "rtl/core.sv:4\nlogic tmp;\n"},
      {R"({"item": "always@6", "file": "rtl/core.sv"})",
       "rtl/core.sv:5\u20136\nalways_ff @(posedge clk)\n    tmp <= a;\n"},
      {R"({"item": "initial@8", "file": "rtl/core.sv"})", "rtl/core.sv:8\ninitial tmp = 0;\n"},
      {R"({"item": "core"})", "rtl/core.sv:1\u201310\n" + dir_.read("rtl/core.sv") + "\n"},
      {R"({"item": "WIDTH"})", "rtl/pkg.sv:2\nparameter int WIDTH = 8;\n"},
  };
  for (const Case& c : cases) {
    const Answer answer = call(c.arguments);
    EXPECT_FALSE(answer.error) << c.arguments << ": " << answer.text;
    EXPECT_EQ(answer.text, c.answer) << c.arguments;
  }
}

TEST_F(Read, Refusals) {
  struct Case {
    std::string arguments;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"item": "  "})", "`item` is empty."},
      {R"({"item": "always@6"})", "`always@6` names a block by its line; give its `file`."},
      {R"({"item": "x@4294967296"})", "`x@4294967296`: line 4294967296 is out of range"},
      {R"({"item": "tmp"})",
       "`tmp` is declared 2 times (rtl/core.sv:3, rtl/core.sv:4); give `file`, and `name@LINE` within one file."},
      {R"({"item": "tmp", "file": "rtl/core.sv"})",
       "`tmp` is declared 2 times (var:tmp@3, var:tmp@4); name one in `rtl/core.sv`."},
      {R"({"item": "always@2", "file": "rtl/core.sv"})", "no `always` item covers line 2 in `rtl/core.sv`."},
      {R"({"item": "net:clk", "file": "rtl/core.sv"})", "no declaration matches `clk` of kind `net` in `rtl/core.sv`."},
      {R"({"item": "WIDT"})", "no declaration named `WIDT`; similar: WIDTH."},
      {R"({"item": "nothing_like_it"})", "no declaration named `nothing_like_it`."},
      {R"({"item": "x", "file": "../x.sv"})",
       "`../x.sv` resolves outside every root; tarvex-mcp only reads inside its roots."},
  };
  for (const Case& c : cases) {
    const Answer answer = call(c.arguments);
    EXPECT_TRUE(answer.error) << c.arguments;
    EXPECT_EQ(answer.text, c.answer) << c.arguments;
  }
}

TEST_F(Read, FindListsEveryDeclaration) {
  const auto found = [&](const char* arguments) {
    const Answer answer = find::find(project(), *json::parse(arguments));
    return (answer.error ? "error: " : "") + answer.text;
  };
  EXPECT_EQ(found(R"({"name": " `WIDTH "})"), "parameter WIDTH rtl/pkg.sv:2\nmacro WIDTH rtl/pkg.sv:4\n");
  EXPECT_EQ(found(R"({"name": "pkg::WIDTH"})"), "parameter WIDTH rtl/pkg.sv:2\n");
  EXPECT_EQ(found(R"({"name": "tmp"})"), "var tmp rtl/core.sv:3\nvar tmp rtl/core.sv:4\n");
  EXPECT_EQ(found(R"({"name": "``"})"), "error: `name` is empty.");
  EXPECT_EQ(found(R"({"name": "WIDTx"})"), "error: no declaration named `WIDTx`.");
}

TEST_F(Read, FindWithUsesAndUnresolvedMentions) {
  dir_.write("rtl/use.sv",
             "// WIDTH is the bus width\nmodule use_it;\n  logic [pkg::WIDTH-1:0] bus;\n  initial "
             "$display(\"WIDTH\");\nendmodule\n");
  const Answer answer = find::find(project(), *json::parse(R"({"name": "WIDTH", "refs": true})"));
  EXPECT_FALSE(answer.error);
  // The new file is found by the walk that a search for uses makes; the macro gets no uses line.
  EXPECT_EQ(answer.text,
            "parameter WIDTH rtl/pkg.sv:2\n"
            "  rtl/top.sv:3\n"
            "  rtl/use.sv:3\n"
            "macro WIDTH rtl/pkg.sv:4\n"
            "unresolved:\n"
            "  rtl/use.sv:1,4\n");
  const Answer tmp = find::find(project(), *json::parse(R"({"name": "tmp", "refs": true})"));
  EXPECT_EQ(tmp.text, "var tmp rtl/core.sv:3\n  rtl/core.sv:6,8\nvar tmp rtl/core.sv:4\n");
}

// A start from the cache holds the files' records undecoded and asks them for their words: every kind of
// declaration, an escaped name among them, is found as a start without a cache finds it.
TEST_F(Read, FindFromTheCacheAnswersAsAFreshStart) {
  dir_.write("rtl/odd.sv",
             "module odd;\n  wire \\a+b ;\n  function int f(int arg); int inner; return arg; endfunction\n"
             "  initial begin : blk\n    int local_v;\n  end\nendmodule\n");
  const base::Path root = *base::os::canonical(base::Path(dir_.absolute("")));
  const Options cached{.roots = {root}, .index_cache = base::Path(dir_.absolute("cache"))};
  ASSERT_TRUE(project::Project::load(cached, log_).save_cache());
  const auto answers = [&](const Options& options) {
    std::vector<std::string> found;
    for (const std::string name : {"core", "tmp", "t1", "g", "clk", "WIDTH", "pkg::WIDTH", "u_core", "\\a+b ", "f",
                                   "arg", "inner", "local_v", "blk"}) {
      for (const bool refs : {false, true}) {
        project::Project project = project::Project::load(options, log_);
        json::Json arguments = {{"name", name}, {"refs", refs}};
        found.push_back(find::find(project, arguments).text);
      }
    }
    return found;
  };
  log_.clear();
  const std::vector<std::string> warm = answers(cached);
  EXPECT_THAT(log_, testing::HasSubstr(" (0 from the editor's cache, 4 from its own)\n"));
  EXPECT_EQ(warm, answers({.roots = {root}}));
  EXPECT_THAT(warm[16], testing::HasSubstr("net \\a+b rtl/odd.sv:2"));
  EXPECT_EQ(warm[22], "var inner rtl/odd.sv:3\n");
}

// The engine refuses to follow a name whose module two files declare; the search says so in its own terms.
TEST_F(Read, FindSaysWhyUsesAreNotListed) {
  dir_.write("rtl/twin_a.sv", "module twin;\n  wire solo;\nendmodule\n");
  dir_.write("rtl/twin_b.sv", "module twin;\nendmodule\n");
  const Answer answer = find::find(project(), *json::parse(R"({"name": "solo", "refs": true})"));
  EXPECT_EQ(answer.text,
            "net solo rtl/twin_a.sv:2\n"
            "  uses not listed: `twin` is declared in more than one indexed file (rtl/twin_a.sv, rtl/twin_b.sv); "
            "tarvex will not guess which declaration this position means.\n");
}

TEST_F(Read, FindListsUsesOfTheFirstFiveDeclarations) {
  std::string many;
  for (int i = 0; i < 7; ++i) many += "module m" + std::to_string(i) + ";\n  logic v;\n  assign v = 1'b0;\nendmodule\n";
  dir_.write("rtl/many.sv", many);
  const Answer answer = find::find(project(), *json::parse(R"({"name": "v", "refs": true})"));
  EXPECT_EQ(answer.text,
            "var v rtl/many.sv:2\n  rtl/many.sv:3\n"
            "var v rtl/many.sv:6\n  rtl/many.sv:7\n"
            "var v rtl/many.sv:10\n  rtl/many.sv:11\n"
            "var v rtl/many.sv:14\n  rtl/many.sv:15\n"
            "var v rtl/many.sv:18\n  rtl/many.sv:19\n"
            "var v rtl/many.sv:22\n"
            "var v rtl/many.sv:26\n"
            "uses listed for 5 of 7 declarations\n");
}

TEST_F(Read, DeclarationsByName) {
  std::vector<std::string> found;
  for (const names::Declaration& declaration : names::declarations(project(), "WIDTH")) {
    found.push_back(declaration.kind + " " + declaration.file + ":" + std::to_string(declaration.line));
  }
  // The macro comes after every other declaration.
  EXPECT_THAT(found, ElementsAre("parameter rtl/pkg.sv:2", "macro rtl/pkg.sv:4"));
  found.clear();
  for (const names::Declaration& declaration : names::declarations(project(), "pkg::WIDTH")) {
    found.push_back(declaration.kind + " " + declaration.file + ":" + std::to_string(declaration.line));
  }
  EXPECT_THAT(found, ElementsAre("parameter rtl/pkg.sv:2"));

  // Edited since it was indexed: the recorded place no longer spells the name, the file's analysis finds it anew.
  dir_.write("rtl/pkg.sv", "package pkg;\n\n  parameter int WIDTH = 8;\nendpackage\n");
  found.clear();
  for (const names::Declaration& declaration : names::declarations(project(), "WIDTH")) {
    found.push_back(declaration.kind + " " + declaration.file + ":" + std::to_string(declaration.line));
  }
  EXPECT_THAT(found, ElementsAre("parameter rtl/pkg.sv:3"));

  using names::qualified;
  EXPECT_EQ(qualified("a::b::c"), std::pair(std::optional<std::string_view>("a::b"), std::string_view("c")));
  EXPECT_EQ(qualified("a.b::c"), std::pair(std::optional<std::string_view>("a.b"), std::string_view("c")));
  EXPECT_EQ(qualified("pkg::"), std::pair(std::optional<std::string_view>(), std::string_view("pkg::")));
  EXPECT_EQ(qualified("\\a.b "), std::pair(std::optional<std::string_view>(), std::string_view("\\a.b ")));
}

}  // namespace
}  // namespace tarvex_mcp::tools
