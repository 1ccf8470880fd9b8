// Writers of one root take turns, and another program's change that lands while a write runs is never lost: the
// second writer, or the write that meets the change, refuses and leaves every file as it found it. Each change is
// made by the tracer at a chosen moment of the writer, while the writer waits.
#include <csignal>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "json/json.hpp"
#include "tests/faults/faults.hpp"
#include "tests/tarvex_mcp/pipes.hpp"

namespace faults {
namespace {

using testing::HasSubstr;

const std::string Initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";

std::string rename_script(const std::string& name, const std::string& new_name) {
  const json::Json call = {{"jsonrpc", "2.0"},
                           {"id", 2},
                           {"method", "tools/call"},
                           {"params", {{"name", "rename"}, {"arguments", {{"name", name}, {"new_name", new_name}}}}}};
  return tarvex_mcp::pipes::lines({Initialize, json::write(call)});
}

// The text of the answer to the call, the second line, with "error: " before a refusal.
std::string answer(const std::vector<std::string>& replies) {
  if (replies.size() < 2) return "no answer";
  const auto parsed = json::parse(replies[1]);
  if (!parsed) return "not JSON: " + replies[1];
  const json::Json& result = (*parsed)["result"];
  const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
  return result["isError"].get<bool>() ? "error: " + text : text;
}

std::string root_argument(const support::TempDir& dir) { return "--root '" + dir.absolute("") + "'"; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Two agents on one root rename two modules that the same files instantiate. The second has read the files and is
// about to write when the first writes all of its rename: it finds a file changed and refuses, so both renames
// cannot be half kept.
TEST(Turns, TheSecondOfTwoWritersRefusesWhatTheFirstChanged) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  support::TempDir dir({{".git/HEAD", ""},
                        {"alpha.sv", "module alpha;\nendmodule\n"},
                        {"beta.sv", "module beta;\nendmodule\n"},
                        {"f0.sv", "module f0;\n  alpha ua ();\n  beta ub ();\nendmodule\n"},
                        {"f1.sv", "module f1;\n  alpha ua ();\n  beta ub ();\nendmodule\n"}});
  dir.write(".first-in", rename_script("alpha", "alpha_new"));
  const std::string first = quoted(TARVEX_MCP) + " " + root_argument(dir) + " <" + quoted(dir.absolute(".first-in")) +
                            " >" + quoted(dir.absolute(".first-out")) + " 2>/dev/null";
  tarvex_mcp::pipes::Outcome second;
  {
    // The first step of the second writer's write on the root's own files.
    const Environment tracing = changed_at(1, dir.absolute(".tarvex-write."), first);
    second = tarvex_mcp::pipes::run(dir, root_argument(dir), rename_script("beta", "beta_new"));
  }
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(answer(second.replies), "error: `f0.sv` changed on disk since it was read; nothing written.");
  const std::string first_out = dir.read(".first-out");
  EXPECT_THAT(answer({first_out.substr(0, first_out.find('\n')), first_out.substr(first_out.find('\n') + 1)}),
              HasSubstr("renamed"));
  EXPECT_EQ(dir.read("f0.sv"), "module f0;\n  alpha_new ua ();\n  beta ub ();\nendmodule\n");
  EXPECT_EQ(dir.read("f1.sv"), "module f1;\n  alpha_new ua ();\n  beta ub ();\nendmodule\n");
  EXPECT_EQ(dir.read("beta.sv"), "module beta;\nendmodule\n");
}

// The command line formats a file of an agent's rename in place after the agent has read it and before it writes:
// the agent finds the file changed when its turn comes, and refuses, so the formatting is kept.
TEST(Turns, AnAgentRefusesWhatTheCommandLineFormattedMeanwhile) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  support::TempDir dir({{".git/HEAD", ""},
                        {"alpha.sv", "module alpha;\nendmodule\n"},
                        {"f0.sv", "module f0;\nalpha ua();\nendmodule\n"},
                        {"f1.sv", "module f1;\n  alpha ua ();\nendmodule\n"}});
  const std::string formatter = "cd " + quoted(dir.absolute("")) + " && " + quoted(TARVEX_BIN_DIR "/tarvex") +
                                " --no-cache f0.sv >/dev/null 2>&1";
  tarvex_mcp::pipes::Outcome agent;
  {
    const Environment tracing = changed_at(1, dir.absolute(".tarvex-write."), formatter);
    agent = tarvex_mcp::pipes::run(dir, root_argument(dir), rename_script("alpha", "alpha_new"));
  }
  ASSERT_EQ(agent.code, 0) << agent.err;
  EXPECT_EQ(answer(agent.replies), "error: `f0.sv` changed on disk since it was read; nothing written.");
  EXPECT_EQ(dir.read("f0.sv"), "module f0;\n  alpha ua ();\nendmodule\n");
  EXPECT_EQ(dir.read("f1.sv"), "module f1;\n  alpha ua ();\nendmodule\n");
  EXPECT_EQ(dir.read("alpha.sv"), "module alpha;\nendmodule\n");
}

// An editor saves a file of the rename while the rename replaces the files before it: the write stops at that file,
// puts back those it replaced, and the save is kept. The files are replaced in path order; the save lands at the
// replacement of each file before the last.
TEST(Turns, ASaveWhileTheFilesAreReplacedFailsTheWriteAndIsKept) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string user = "module top{};\n  leaf u ();\nendmodule\n";
  const std::initializer_list<std::pair<std::string, std::string>> files = {
      {".git/HEAD", ""},
      {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
      {"rtl/top0.sv", fmt::format(fmt::runtime(user), 0)},
      {"rtl/top1.sv", fmt::format(fmt::runtime(user), 1)}};
  struct Case {
    std::string replacing;  // the staged text's name, whose last moment is its replacement
    std::string saved;      // the file saved then
    std::string answer;
  };
  const Case cases[] = {
      {"/rtl/.leaf.sv.", "rtl/top0.sv",
       "error: written 1 of 3: rtl/leaf.sv; failed on `rtl/top0.sv`: changed on disk since it was read; put back "
       "every file written, so nothing was kept."},
      {"/rtl/.top0.sv.", "rtl/top1.sv",
       "error: written 2 of 3: rtl/leaf.sv, rtl/top0.sv; failed on `rtl/top1.sv`: changed on disk since it was "
       "read; put back every file written, so nothing was kept."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.saved);
    support::TempDir dir(files);
    long moments = 0;
    {
      const Environment tracing = counted(test.replacing, dir.absolute(".count"));
      support::TempDir trial(files);
      ASSERT_EQ(tarvex_mcp::pipes::run(trial, root_argument(trial), rename_script("leaf", "leaf2")).code, 0);
      std::ifstream(dir.absolute(".count")) >> moments;
    }
    ASSERT_GE(moments, 2);
    const std::string before = dir.read(test.saved);
    const std::string save = "printf '// saved meanwhile\\n' >>" + quoted(dir.absolute(test.saved));
    tarvex_mcp::pipes::Outcome outcome;
    {
      const Environment tracing = changed_at(moments, test.replacing, save);
      outcome = tarvex_mcp::pipes::run(dir, root_argument(dir), rename_script("leaf", "leaf2"));
    }
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(answer(outcome.replies), test.answer);
    EXPECT_EQ(dir.read(test.saved), before + "// saved meanwhile\n");
    EXPECT_EQ(dir.read("rtl/leaf.sv"), "module leaf;\nendmodule\n");
    for (const std::string other : {"rtl/top0.sv", "rtl/top1.sv"}) {
      if (other != test.saved) {
        EXPECT_EQ(dir.read(other), fmt::format(fmt::runtime(user), other.substr(7, 1)));
      }
    }
  }
}

// An editor saves a file at the very moment the agent replaces it, after the agent's last look at it, either way
// editors save: the save is kept, and the write fails and puts back the file it replaced before. On a file system
// that cannot exchange, the last look comes after that moment, and a save then is kept too.
TEST(Turns, ASaveAtTheReplacementOfItsFileIsKept) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string top = "module top;\n  leaf   u();\nendmodule\n";
  const std::string saved = "module top;\n  leaf   u();\n  // saved meanwhile\nendmodule\n";
  const std::string by_rename = "printf '" + saved + "' >rtl/.top.sv.swp && mv rtl/.top.sv.swp rtl/top.sv";
  const std::string in_place = "printf '" + saved + "' >rtl/top.sv";
  const std::string refused =
      "error: written 1 of 2: rtl/leaf.sv; failed on `rtl/top.sv`: changed on disk since it was read; put back every "
      "file written, so nothing was kept.";
  enum class FileSystem { Exchanges, CannotExchange };
  struct Case {
    std::string how;
    FileSystem file_system;
    std::string save;  // a shell command in the root
    std::string answer;
    std::string top_after;
  };
  const Case cases[] = {
      {"a temporary renamed over it", FileSystem::Exchanges, by_rename, refused, saved},
      {"a write in place", FileSystem::Exchanges, in_place, refused, saved},
      {"renamed over it, without exchange", FileSystem::CannotExchange, by_rename, refused, saved},
      {"in place, without exchange", FileSystem::CannotExchange, in_place, refused, saved},
      {"no save, without exchange", FileSystem::CannotExchange, "true", "renamed 2 sites in 2 files\n",
       "module top;\n  leaf2   u();\nendmodule\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.how);
    support::TempDir dir({{".git/HEAD", ""}, {"rtl/leaf.sv", "module leaf;\nendmodule\n"}, {"rtl/top.sv", top}});
    tarvex_mcp::pipes::Outcome outcome;
    {
      // rtl/leaf.sv is replaced first.
      const std::string match = dir.absolute("rtl/.top.sv.");
      const std::string save = "cd " + quoted(dir.absolute("")) + " && " + test.save;
      const Environment tracing = test.file_system == FileSystem::Exchanges
                                      ? changed_at_replacement(1, match, save)
                                      : changed_at_replacement_without_exchange(1, match, save);
      outcome = tarvex_mcp::pipes::run(dir, root_argument(dir), rename_script("leaf", "leaf2"));
    }
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(answer(outcome.replies), test.answer);
    EXPECT_EQ(dir.read("rtl/top.sv"), test.top_after);
    EXPECT_EQ(dir.read("rtl/leaf.sv"),
              test.answer == refused ? "module leaf;\nendmodule\n" : "module leaf2;\nendmodule\n");
    const Files left = files_of(dir, {".mcp-in", ".mcp-out", ".mcp-err"});
    EXPECT_THAT(
        left, testing::ElementsAre(testing::Key(".git/HEAD"), testing::Key("rtl/leaf.sv"), testing::Key("rtl/top.sv")));
  }
}

// A port renamed from `a` to `d`: the files that connect it come first, so a tree torn after the first replacement
// connects a port the module does not have.
const std::initializer_list<std::pair<std::string, std::string>> PortProject = {
    {".git/HEAD", ""},
    {"rtl/a_top.sv", "module a_top;\n  wire x;\n  child u (.a(x));\nendmodule\n"},
    {"rtl/b_top.sv", "module b_top;\n  wire x;\n  child u (.a(x));\nendmodule\n"},
    {"rtl/child.sv", "module child (input a);\nendmodule\n"},
};

// While a writer is held in the middle of its replacements, the command line that reads the files says that it
// waits, and reads them once the write has ended: it finds the port renamed everywhere.
TEST(Turns, AReaderWaitsForAWriterHeldInTheMiddleAndReadsTheWholeWrite) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string rename = rename_script("child.a", "d");
  support::TempDir dir(PortProject);
  const std::string held = dir.absolute(".held");
  ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
  dir.write(".mcp-in", rename);
  // At the second replacement the tracer, with the writer in its hands, tells its id and stops itself.
  const Environment tracing =
      changed_at_replacement(1, "/rtl/.b_top.sv.", "echo $PPID >" + quoted(held) + "; kill -STOP $PPID");
  const std::string writer = support::shell_command(support::program_command("TARVEX_MCP", TARVEX_MCP)) + " " +
                             root_argument(dir) + " <" + quoted(dir.absolute(".mcp-in")) + " >" +
                             quoted(dir.absolute(".mcp-out")) + " 2>" + quoted(dir.absolute(".mcp-err"));
  const pid_t writing = fork();
  if (writing == 0) {
    execl("/bin/sh", "sh", "-c", writer.c_str(), nullptr);
    _exit(127);
  }
  pid_t tracer = 0;
  std::ifstream(held) >> tracer;
  ASSERT_GT(tracer, 0);
  EXPECT_EQ(dir.read("rtl/a_top.sv"), "module a_top;\n  wire x;\n  child u (.d(x));\nendmodule\n");

  const std::string reader = "cd " + quoted(dir.absolute("")) + " && " + quoted(TARVEX_BIN_DIR "/tarvex") +
                             " check --select unknown-port rtl 2>&1";
  FILE* said = popen(reader.c_str(), "r");
  ASSERT_NE(said, nullptr);
  std::string lines;
  char line[4096];
  while (std::fgets(line, sizeof line, said)) {
    lines += line;
    if (lines.find("waiting for") != std::string::npos) break;
  }
  kill(tracer, SIGCONT);
  while (std::fgets(line, sizeof line, said)) lines += line;
  const int read_status = pclose(said);
  int write_status = 0;
  waitpid(writing, &write_status, 0);

  const std::string root = dir.absolute("").substr(0, dir.absolute("").size() - 1);
  EXPECT_EQ(lines, "warning: waiting for another program's write in " + root + " to end\n");
  EXPECT_EQ(WEXITSTATUS(read_status), 0);
  EXPECT_EQ(WEXITSTATUS(write_status), 0) << dir.read(".mcp-err");
  EXPECT_EQ(dir.read("rtl/child.sv"), "module child (input d);\nendmodule\n");
}

}  // namespace
}  // namespace faults
