#include "tarvex_mcp/tools/edit.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/format.hpp"
#include "tarvex_mcp/tools/port.hpp"
#include "tarvex_mcp/tools/registry.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_mcp::tools {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

std::string contents(const support::TempDir& dir, const std::string& path) {
  std::ifstream in(dir.absolute(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class Tool : public testing::Test {
 protected:
  explicit Tool(std::initializer_list<std::pair<std::string, std::string>> files) : dir_(files) {}

  Answer call(Handler handler, const char* arguments) {
    if (!project_) {
      std::string log;
      project_ = project::Project::load({.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}}, log);
    }
    return handler(*project_, *json::parse(arguments));
  }
  Answer rename(const char* arguments) { return call(edit::rename, arguments); }
  Answer format(const char* arguments) { return call(format::format, arguments); }
  std::string file(const std::string& path) const { return contents(dir_, path); }

  support::TempDir dir_;
  std::optional<project::Project> project_;
};

class Rename : public Tool {
 protected:
  Rename()
      : Tool({{"sub.sv", "module sub (input p, output q);\n  // p is the input\n  assign q = p;\nendmodule\n"},
              {"top.sv",
               "`define USE_P(u) u.p\n"
               "module top;\n  wire p, q;\n  sub u1 (.p(p), .q(q));\n  sub u2 (.p, .q());\nendmodule\n"},
              {"star.sv", "module star;\n  wire p, q;\n  sub u (.*);\nendmodule\n"},
              {"two/a.sv", "module a;\n  wire twin;\nendmodule\n"},
              {"two/b.sv", "module b;\n  wire twin;\nendmodule\n"},
              {"m.svh", "`define WIDTH 8\n"}}) {}
};

TEST_F(Rename, APortWithItsConnectionsWrittenOut) {
  const Answer answer = rename(R"({"name": "sub.p", "new_name": "d"})");
  ASSERT_FALSE(answer.error) << answer.text;
  EXPECT_THAT(answer.text, StartsWith("renamed "));
  EXPECT_THAT(answer.text, HasSubstr(" in 3 files\n"));
  EXPECT_EQ(file("sub.sv"), "module sub (input d, output q);\n  // p is the input\n  assign q = d;\nendmodule\n");
  EXPECT_THAT(file("top.sv"), HasSubstr("sub u1 (.d(p), .q(q));\n  sub u2 (.d(p), .q());"));
  EXPECT_THAT(file("top.sv"), HasSubstr("wire p, q;")) << "a signal of the same name elsewhere stays";
  EXPECT_THAT(file("star.sv"), HasSubstr("sub u (.*, .d(p));"));
  // The comment still says p: it is listed, and the macro text of another module is not a mention of this port.
  EXPECT_THAT(answer.text, HasSubstr("unresolved:\n  sub.sv:2\n"));
}

// The digests that the rename's checks made of the written texts go to the index: the next refresh reads those
// files again and analyses only one that changed since.
TEST_F(Rename, TheIndexTakesTheDigestsOfTheWrittenTexts) {
  ASSERT_FALSE(rename(R"({"name": "sub.p", "new_name": "d"})").error);
  project::Project& project = *project_;
  const auto path_of = [&](const char* name) { return *base::os::canonical(base::Path(dir_.absolute(name))); };
  for (const char* name : {"sub.sv", "top.sv", "star.sv"}) {
    const vlog_semantic::workspace::FileFacts* facts = project.index.facts_for(path_of(name));
    ASSERT_NE(facts, nullptr) << name;
    EXPECT_EQ(*facts, vlog_semantic::workspace::analyzed_facts(path_of(name), file(name)).facts) << name;
  }
  dir_.write("star.sv", "module star;\n  wire p, q, r;\n  sub u (.*, .d(p));\nendmodule\n");
  EXPECT_EQ(project.refresh(false).changed, 1u);
  EXPECT_EQ(*project.index.facts_for(path_of("star.sv")),
            vlog_semantic::workspace::analyzed_facts(path_of("star.sv"), file("star.sv")).facts);
  EXPECT_EQ(project.refresh(false).changed, 0u);
}

TEST_F(Rename, Refusals) {
  const std::string sub = file("sub.sv");
  const struct {
    const char* arguments;
    const char* text;
  } cases[] = {
      {R"({"name": "twin", "new_name": "x"})",
       "`twin` is declared 2 times (two/a.sv:2, two/b.sv:2); pass `file`, and `name@LINE` within one file."},
      {R"({"name": "sub@3", "new_name": "x"})", "`sub@3` is not declared there; its declarations: sub.sv:1."},
      {R"({"name": "`WIDTH", "new_name": "W"})", "`WIDTH` is a macro; tarvex does not rename macros."},
      {R"({"name": "sub", "new_name": "x", "file": "../x.sv"})",
       "`../x.sv` resolves outside every root; tarvex-mcp only reads inside its roots."},
      {R"({"name": "`sub`", "new_name": "x"})", "no declaration named `sub``."},
  };
  for (const auto& c : cases) {
    const Answer answer = rename(c.arguments);
    EXPECT_TRUE(answer.error) << c.arguments;
    EXPECT_EQ(answer.text, c.text) << c.arguments;
  }
  EXPECT_EQ(rename(R"({"name": "sub", "new_name": " sub "})").text, "renamed 0 sites in 0 files\n");
  const Answer keyword = rename(R"({"name": "sub", "new_name": "module"})");
  EXPECT_TRUE(keyword.error);
  EXPECT_EQ(file("sub.sv"), sub);
}

TEST_F(Rename, OneTwinChosenByItsFile) {
  const Answer answer = rename(R"({"name": "twin", "new_name": "single", "file": "two/b.sv"})");
  EXPECT_EQ(answer.text, "renamed 1 site in 1 file\n");
  EXPECT_EQ(file("two/a.sv"), "module a;\n  wire twin;\nendmodule\n");
  EXPECT_EQ(file("two/b.sv"), "module b;\n  wire single;\nendmodule\n");
}

TEST_F(Rename, AllFilesOrNone) {
  const std::string before[] = {file("star.sv"), file("sub.sv"), file("top.sv")};
  ASSERT_EQ(chmod(dir_.absolute("top.sv").c_str(), 0444), 0);
  const Answer refused = rename(R"({"name": "sub.p", "new_name": "d"})");
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(refused.text, "`top.sv` is read-only; nothing written.");
  EXPECT_EQ(file("star.sv"), before[0]);
  EXPECT_EQ(file("sub.sv"), before[1]);
  EXPECT_EQ(file("top.sv"), before[2]);
  ASSERT_EQ(chmod(dir_.absolute("top.sv").c_str(), 0640), 0);
  EXPECT_FALSE(rename(R"({"name": "sub.p", "new_name": "d"})").error);
  struct stat status{};
  ASSERT_EQ(stat(dir_.absolute("top.sv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_NE(file("top.sv"), before[2]);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.absolute(""))) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

class Telling : public Tool {
 protected:
  Telling()
      : Tool({{"sub.sv", "module sub (input p);\nendmodule\n"},
              {"top.sv",
               "module top;\n  wire w;\n  sub u (.p(w));\n  wire a = nowhere.p;\n  wire b = nowhere.p | 1;\n"
               "  // p here\nendmodule\n"},
              {"other.sv", "module other;\n  // p and sub\nendmodule\n"}}) {}
};

// The lines a path warning names are not listed again; a port's leftovers count only in the files it can reach,
// a module's in every file.
TEST_F(Telling, LeftoversBesideTheWarnings) {
  EXPECT_EQ(rename(R"({"name": "sub.p", "new_name": "d"})").text,
            "renamed 2 sites in 2 files\n"
            "warning: top.sv:4,5: a hierarchical path through `p` was not resolved to any declaration, so it was "
            "left unchanged; check whether it reaches the renamed one.\n"
            "unresolved:\n  top.sv:6\n");
  EXPECT_EQ(rename(R"({"name": "sub", "new_name": "leaf"})").text,
            "renamed 2 sites in 2 files\nunresolved:\n  other.sv:2\n");
}

class TellingOnAPathLine : public Tool {
 protected:
  TellingOnAPathLine()
      : Tool({{"sub.sv", "module sub (input p);\nendmodule\n"},
              {"top.sv",
               "module top;\n  wire w;\n  sub u (.p(w));\n  wire a = nowhere.p;  // p as well\nendmodule\n"}}) {}
};

// A line a path warning names is not listed again, even for another spelling on it than the path.
TEST_F(TellingOnAPathLine, IsNotListedAgain) {
  EXPECT_EQ(rename(R"({"name": "sub.p", "new_name": "d"})").text,
            "renamed 2 sites in 2 files\n"
            "warning: top.sv:4: a hierarchical path through `p` was not resolved to any declaration, so it was "
            "left unchanged; check whether it reaches the renamed one.\n");
}

// The engine's sentences name each file as every answer names a path: two files that share a name, a file in a
// folder, and one whose name is no text, which only its URI can show.
class Naming : public Tool {
 protected:
  Naming()
      : Tool({{"rtl/sub.sv", "module sub (input p);\n  wire q = p;\nendmodule\n"},
              {"rtl/a/top.sv", "module top_a;\n  wire w;\n  sub u (.p(w));\n  wire x = nowhere.p;\nendmodule\n"},
              {"rtl/b/top.sv", "module top_b;\n  wire w;\n  sub u (.p(w));\n  wire x = nowhere.p;\nendmodule\n"},
              {"tb/\xff.sv", "module tb;\n  wire w;\n  sub u (.p(w));\n  wire x = nowhere.p;\nendmodule\n"}}) {}
};

TEST_F(Naming, FilesInWarningsAndRefusals) {
  EXPECT_EQ(call(port::port, R"({"module": "sub", "remove": "p"})").text,
            "`p` is still used inside `sub` at rtl/sub.sv:2; remove those uses first.");
  EXPECT_EQ(rename(R"({"name": "w", "new_name": "x", "file": "rtl/b/top.sv"})").text,
            "renaming `w` to `x` would change what the set of declarations means in rtl/b/top.sv; the rename was "
            "abandoned.");
  const std::string unresolved =
      ":4: a hierarchical path through `p` was not resolved to any declaration, so it was left unchanged; check "
      "whether it reaches the renamed one.\n";
  const std::string uri = "file://" + base::os::canonical(base::Path(dir_.absolute("")))->bytes() + "/tb/%FF.sv";
  EXPECT_EQ(rename(R"({"name": "sub.p", "new_name": "d"})").text, "renamed 5 sites in 4 files\nwarning: rtl/a/top.sv" +
                                                                      unresolved + "warning: rtl/b/top.sv" +
                                                                      unresolved + "warning: " + uri + unresolved);
}

TEST(WrittenRanges, WhereTheNewTextsLieAfterTheEdits) {
  vlog_refactor::RefactorEdit edit{
      .edits = {{.path = "/p/a.sv", .edits = {{{10, 13}, "count_q"}, {{0, 3}, "c"}, {{20, 20}, "xy"}}}}};
  const auto ranges = edit::written_ranges(edit);
  using R = vlog_parser::TextRange;
  EXPECT_THAT(ranges.at("/p/a.sv"), testing::ElementsAre(R{0, 1}, R{8, 15}, R{22, 24}));
}

class Format : public Tool {
 protected:
  Format()
      : Tool({{".git/HEAD", ""},
              {"tarvex.toml", "indent = 4\n"},
              {"a.sv", "module a;\nwire  x;\nendmodule\n"},
              {"rtl/tarvex.toml", "[format]\nstyle = \"google\"\n"},
              {"rtl/b.sv", "module b(input x,output y);\nassign y=x;\nendmodule\n"},
              {"rtl/deep/c.sv", "module c;\ninitial begin\nend\nendmodule\n"},
              {"rtl/broken.sv", "module broken;\nwire = ;\nendmodule\n"}}) {}
};

TEST_F(Format, TheCommandLinesBytesUnderNestedProjectFiles) {
  // The command line formats a copy beside the project, where it sees the same project files.
  const std::string copy = std::filesystem::path(dir_.absolute("")).parent_path().string() + "-cli";
  std::filesystem::copy(dir_.absolute(""), copy, std::filesystem::copy_options::recursive);
  std::filesystem::remove(copy + "/rtl/broken.sv");
  const std::string command = "cd '" + copy + "' && '" TARVEX "' format a.sv rtl >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The others are formatted, and the file left as it is makes the answer an error.
  const Answer answer = format(R"({"files": "**/*.sv"})");
  EXPECT_TRUE(answer.error);
  EXPECT_THAT(answer.text, StartsWith("formatted 3 files (0 unchanged)\nnot formatted: rtl/broken.sv ("));
  EXPECT_EQ(file("rtl/broken.sv"), "module broken;\nwire = ;\nendmodule\n");
  for (const char* path : {"a.sv", "rtl/b.sv", "rtl/deep/c.sv"}) {
    std::ifstream in(copy + "/" + path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file(path), expected) << path;
  }
  std::filesystem::remove_all(copy);
  EXPECT_THAT(format(R"({"files": "rtl/deep"})").text, StartsWith("formatted 1 file (1 unchanged)\n"));
  EXPECT_EQ(format(R"({"files": "rtl/broken.sv"})").text, format(R"({"files": "rtl/broken.sv"})").text);
  EXPECT_TRUE(format(R"({"files": "rtl/broken.sv"})").error);
  EXPECT_EQ(format(R"({"files": "nothing/*.sv"})").text, "no indexed file matches `nothing/*.sv`; nothing written.");
  EXPECT_EQ(format(R"({"files": "  "})").text, "`files` is empty.");
}

}  // namespace
}  // namespace tarvex_mcp::tools
