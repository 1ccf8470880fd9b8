#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/tools/diagnostics.hpp"
#include "tarvex_mcp/tools/glob.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::diagnostics {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class Check : public testing::Test {
 protected:
  explicit Check(std::initializer_list<std::pair<std::string, std::string>> files =
                     {
                         {".git/HEAD", ""},
                         {"tarvex.toml", "[lint]\nignore = [\"posix-eof\"]\n"},
                         {"top.sv", "module top;\n\tlogic a;  \nendmodule"},
                         {"sub/tarvex.toml", "[lint]\nselect = [\"style\"]\nwaivers = [\"waive.txt\"]\n"},
                         {"sub/waive.txt", "waive --rule=no-tabs --line=2\nwaive --rule=line-length\n"},
                         {"sub/a.sv", "module a;\n\tlogic b;  \nendmodule"},
                         {"sub/b.sv", "module b;\nlogic = ;\nendmodule\n"},
                     })
      : dir_(files) {}

  Answer call(const char* arguments) {
    if (!project_)
      project_ = project::Project::load({.roots = {*base::os::canonical(base::Path(dir_.absolute("")))}}, log_);
    project_->walked = false;
    return check(*project_, *json::parse(arguments));
  }

  support::TempDir dir_;
  std::optional<project::Project> project_;
  std::string log_;
};

// What the command-line program finds, in this tool's layout.
std::vector<std::string> command_line(const support::TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.absolute("") + "' && '" TARVEX "' check " + arguments + " >.out 2>&1";
  static_cast<void>(std::system(command.c_str()));
  std::vector<std::string> found;
  for (std::string line : lines_of(dir.read(".out"))) {
    if (line.starts_with("found ") || line.find(": ") == std::string::npos) continue;
    // Only a check of the whole design judges the waiver files, which a check of a few files cannot.
    if (line.ends_with("[unused-waiver]")) continue;
    // "file:line:col: severity: message [rule]" becomes "file:line:col severity message [rule]".
    const std::size_t first = line.find(": ");
    line.replace(first, 2, " ");
    const std::size_t second = line.find(": ", first);
    if (second != std::string::npos) line.replace(second, 2, " ");
    found.push_back(line);
  }
  std::ranges::sort(found);
  return found;
}

TEST_F(Check, FindingsEqualTheCommandLinesUnderNestedConfigurations) {
  const Answer answer = call(R"({"file": "top.sv"})");
  EXPECT_FALSE(answer.error);
  std::vector<std::string> lines = lines_of(answer.text);
  std::ranges::sort(lines);
  EXPECT_EQ(lines, command_line(dir_, "top.sv"));
  EXPECT_THAT(lines, testing::Contains(HasSubstr("[no-tabs]")));

  const Answer sub = call(R"({"file": "sub/a.sv"})");
  lines = lines_of(sub.text);
  std::ranges::sort(lines);
  EXPECT_EQ(lines, command_line(dir_, "sub/a.sv"));
  EXPECT_THAT(sub.text, testing::Not(HasSubstr("[no-tabs]")));
  EXPECT_THAT(sub.text, HasSubstr("[posix-eof]"));
}

TEST_F(Check, TheWholeDesignNamesABrokenFileAndChecksTheOthers) {
  const Answer answer = call("{}");
  EXPECT_FALSE(answer.error);
  const std::vector<std::string> lines = lines_of(answer.text);
  ASSERT_FALSE(lines.empty());
  // Errors first, parse errors among them; the unused waiver-file directive comes with the style findings.
  EXPECT_THAT(lines.front(), testing::StartsWith("sub/b.sv:2:"));
  EXPECT_THAT(lines.front(), HasSubstr(" error "));
  EXPECT_THAT(lines.front(), HasSubstr("[parse-error]"));
  EXPECT_THAT(answer.text, HasSubstr("top.sv:2:1 style"));
  EXPECT_THAT(answer.text, HasSubstr("sub/waive.txt:2:1 style unused waiver for `line-length` [unused-waiver]"));
  EXPECT_THAT(call(R"({"file": "sub"})").text, testing::Not(HasSubstr("unused waiver")));
}

// One file of each kind: a mistake that the parser meets again and again, two mistakes far apart, and a clean file.
class CheckBroken : public Check {
 protected:
  CheckBroken()
      : Check({
            {".git/HEAD", ""},
            {"alu.sv",
             "module alu (\n    input  logic [3:0] op,\n    output logic [7:0] y\n);\n  always_comb begin\n"
             "    case (op)\n      `ARM(ADD)\n      default: y = '0;\n    endcase\n  end\n\n"
             "  function automatic logic [7:0] twice(input logic [7:0] x);\n    return x + x;\n  endfunction\n"
             "endmodule\n"},
            {"two.sv",
             "module two (\n    input  logic a,\n    output logic y,\n    output logic z\n);\n"
             "  assign y = a +;\n  logic w;\n  assign w = ~a;\n  assign z = w &;\nendmodule\n"},
            {"top.sv", "module top;\n\tlogic a;\nendmodule\n"},
        }) {}
};

// The files that do not parse take a line each, and the findings of the design follow them.
TEST_F(CheckBroken, TheWholeDesignGivesOneLineToEachFileThatDoesNotParse) {
  const std::vector<std::string> lines = lines_of(call("{}").text);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 2),
            (std::vector<std::string>{
                "alu.sv:8:7 error expected `:` (found \"default\") [parse-error]",
                "two.sv:6:17 error expected expression (found \";\") (and 1 more parse error further on) [parse-error]",
            }));
  EXPECT_THAT(std::vector(lines.begin() + 2, lines.end()), testing::Each(testing::Not(HasSubstr("[parse-error]"))));
  EXPECT_THAT(lines, testing::Contains("top.sv:2:1 style tab character; indent with spaces [no-tabs]"));

  // A file checked alone shows each of its faults.
  EXPECT_THAT(lines_of(call(R"({"file": "two.sv"})").text),
              testing::IsSupersetOf({"two.sv:6:17 error expected expression (found \";\") [parse-error]",
                                     "two.sv:9:17 error expected expression (found \";\") [parse-error]"}));
}

TEST_F(Check, ListsAndRefusals) {
  EXPECT_EQ(call(R"({"file": "   "})").text, "`file` is empty.");
  EXPECT_EQ(call(R"({"file": "rtl/*.sv"})").text, "no indexed file matches `rtl/*.sv`.");
  EXPECT_EQ(call(R"({"file": "../*.sv"})").text,
            "`../*.sv` resolves outside every root; tarvex-mcp only reads inside its roots.");
  EXPECT_EQ(call(R"({"file": "/elsewhere/*.sv"})").text,
            "`/elsewhere/*.sv` resolves outside every root; tarvex-mcp only reads inside its roots.");
  EXPECT_EQ(call(R"({"file": "nope"})").text, "`nope` does not exist under any root.");
  EXPECT_THAT(lines_of(call(R"({"file": "sub/*.sv"})").text), testing::Each(testing::StartsWith("sub/")));
  const std::string absolute = "{\"file\": \"" + dir_.absolute("sub") + "/a.*\"}";
  EXPECT_THAT(lines_of(call(absolute.c_str()).text), testing::Each(testing::StartsWith("sub/a.sv:")));

  dir_.write("sub/tarvex.toml", "[lint]\nselect = [\"nonsense\"]\n");
  const Answer broken = call(R"({"file": " sub "})");
  EXPECT_TRUE(broken.error);
  EXPECT_THAT(broken.text, testing::StartsWith(dir_.absolute("sub/tarvex.toml") + ":2: unknown rule: nonsense ("));

  // A bad waiver file refuses the set-up with its first problem, although a good file comes before it.
  dir_.write("sub/good.txt", "waive --rule=no-tabs\n");
  dir_.write("sub/waive.txt", "waive --rule=line-length\nwaive --rule=style\nwaive --rule=x\n");
  dir_.write("sub/tarvex.toml", "[lint]\nwaivers = [\"good.txt\", \"waive.txt\", \"gone.txt\"]\n");
  const Answer waived = call(R"({"file": "sub/a.sv"})");
  EXPECT_TRUE(waived.error);
  EXPECT_EQ(waived.text, dir_.absolute("sub/waive.txt") +
                             ":2: `--rule=style` names a severity class; a waiver names one rule at a time");
}

TEST_F(Check, FilesNeverReadAreNamed) {
  dir_.write("sub/latin.sv", "// caf\xe9\nmodule latin; endmodule\n");
  dir_.write("sub/big.sv", std::string((1 << 20) + 1, ' '));
  project_.reset();
  const std::vector<std::string> lines = lines_of(call(R"({"file": "sub/*.sv"})").text);
  EXPECT_THAT(lines.back(),
              testing::StartsWith("warning: not indexed, so not searched or edited: sub/big.sv (over 1 MiB), "
                                  "sub/latin.sv (not UTF-8 text)"));
  dir_.write("sub/tarvex.toml", "");
  dir_.write("sub/a.sv", "module a;\nendmodule\n");
  dir_.write("sub/b.sv", "module b;\nendmodule\n");
  const Answer answer = call(R"({"file": "sub"})");
  EXPECT_FALSE(answer.error);
  EXPECT_THAT(lines_of(answer.text), ElementsAre("ok", testing::StartsWith("warning: not indexed")));
}

TEST(Glob, Patterns) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"rtl", "rtl/top.sv", true},
      {"rtl", "rtl/sub/x.sv", true},
      {"rtl", "rtl", true},
      {"rtl", "rtl2/top.sv", false},
      {"rtl/", "rtl/sub/x.sv", true},
      {"*.sv", "top.sv", true},
      {"*.sv", "rtl/top.sv", false},
      {"**/*.sv", "rtl/top.sv", true},
      {"**/*.sv", "top.sv", true},
      {"rtl/**/x.sv", "rtl/x.sv", true},
      {"rtl/**/**/x.sv", "rtl/a/b/x.sv", true},
      {"./rtl/t?p.sv", "rtl/tip.sv", true},
      {"./rtl/t?p.sv", "rtl/tp.sv", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abbc", true},
      {"a*c", "a/c", false},
      {"RTL", "rtl/top.sv", false},
      {"?.sv", "\u00e9.sv", true},
  };
  for (const Case& c : cases) EXPECT_EQ(glob::path_match(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
  // Many `**` against a long path that nearly matches would take exponential time without memoising.
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "**/a/";
  std::string path;
  for (int i = 0; i < 60; ++i) path += "a/";
  EXPECT_FALSE(glob::path_match(pattern + "b", path + "c"));

  EXPECT_EQ(*glob::normalize_relative_glob("a/./b/../c", base::Path("a/./b/../c")), "a/c");
  EXPECT_EQ(*glob::normalize_relative_glob("rtl/", base::Path("rtl")), "rtl/");
  EXPECT_EQ(*glob::normalize_relative_glob("/r/", base::Path("")), "");
  EXPECT_EQ(glob::normalize_relative_glob("../x", base::Path("../x")).error(),
            "`../x` resolves outside every root; tarvex-mcp only reads inside its roots.");
}

}  // namespace
}  // namespace tarvex_mcp::tools::diagnostics
