// tarvex-mcp's edits under faults: killed at moments of its multi-file writes, refused by a limit on file sizes
// or by a directory it may not write. Every file stays old or new, the set of files is that of one answer or of
// the one before it, and no temporary file stays behind once the server or the command line has started again.
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "json/json.hpp"
#include "tests/faults/faults.hpp"
#include "tests/tarvex_mcp/pipes.hpp"
#include "tests/tarvex_mcp/session.hpp"

namespace faults {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

const std::set<std::string> Own = {".mcp-in", ".mcp-out", ".mcp-err", ".count", "err"};

// Spaced oddly, so that the format at the end rewrites every file.
const std::initializer_list<std::pair<std::string, std::string>> Project = {
    {".git/HEAD", ""},
    {"rtl/leaf.sv", "module leaf (input p, output r);\n  assign r = p;\nendmodule\n"},
    {"rtl/mid.sv", "module mid (input a, output b);\n    leaf u (.p(a), .r(b));\nendmodule\n"},
    {"rtl/top.sv", "module top;\n wire x, y;\n mid m (.a(x), .b(y));\n leaf l (.p(x), .r());\nendmodule\n"},
    {"sub/other.sv", "module other;\n      leaf k (.p(1'b0), .r());\nendmodule\n"},
};

std::string call_line(int id, const std::string& tool, const json::Json& arguments) {
  return json::write({{"jsonrpc", "2.0"},
                      {"id", id},
                      {"method", "tools/call"},
                      {"params", {{"name", tool}, {"arguments", arguments}}}});
}

const std::string Initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";

struct Call {
  std::string tool;
  json::Json arguments;
};

const std::vector<Call> Calls = {
    {"rename", {{"name", "leaf"}, {"new_name", "cell"}}},
    {"rename", {{"name", "cell.p"}, {"new_name", "d"}}},
    {"format", {{"files", "**/*.sv"}}},
};

std::string script() {
  std::vector<std::string> lines = {Initialize};
  for (std::size_t i = 0; i < Calls.size(); ++i)
    lines.push_back(call_line(static_cast<int>(i) + 2, Calls[i].tool, Calls[i].arguments));
  return tarvex_mcp::pipes::lines(lines);
}

std::string root_argument(const support::TempDir& dir) { return "--root '" + dir.absolute("") + "'"; }

// The project after each answer, the first being the project before any.
std::vector<Files> answers() {
  support::TempDir dir(Project);
  std::vector<Files> states = {files_of(dir, Own)};
  tarvex_mcp::pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  for (const Call& call : Calls) {
    EXPECT_THAT(session.call(call.tool, call.arguments), testing::Not(StartsWith("error")));
    states.push_back(files_of(dir, Own));
  }
  EXPECT_EQ(session.finish(), 0);
  return states;
}

// The project's own files, without what a write leaves behind.
Files sources_of(const support::TempDir& dir) {
  Files files = files_of(dir, Own);
  std::erase_if(files, [](const auto& entry) { return is_leftover(entry.first); });
  return files;
}

TEST(McpWrites, AKillAtAnyMomentLeavesTheFilesOfOneAnswer) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::vector<Files> states = answers();
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NE(states[i], states[i - 1]) << "call " << i;

  long total = 0;
  {
    support::TempDir dir(Project);
    const Environment tracing = counted(dir.absolute(""), dir.absolute(".count"));
    const tarvex_mcp::pipes::Outcome outcome = tarvex_mcp::pipes::run(dir, root_argument(dir), script());
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(files_of(dir, Own), states.back());
    std::ifstream(dir.absolute(".count")) >> total;
  }
  ASSERT_GE(total, 20);

  for (const long moment : moments(total, 20, 18)) {
    SCOPED_TRACE(testing::Message() << "killed at moment " << moment << " of " << total);
    support::TempDir dir(Project);
    std::size_t answered = 0;
    {
      const Environment tracing = killed_at(moment, dir.absolute(""));
      const tarvex_mcp::pipes::Outcome outcome = tarvex_mcp::pipes::run(dir, root_argument(dir), script());
      ASSERT_EQ(outcome.code, 128 + SIGKILL) << outcome.err;
      // The reply of `initialize` comes first; each later reply is an answered call.
      for (const std::string& reply : outcome.replies) answered += reply.empty() ? 0 : 1;
      answered = answered == 0 ? 0 : answered - 1;
      ASSERT_LT(answered, Calls.size());
    }
    // Right after the kill each file is as one of the two answers has it.
    const Files now = sources_of(dir);
    for (const auto& [path, before] : states[answered]) {
      const std::string& after = states[answered + 1].at(path);
      if (!now.contains(path)) {
        ADD_FAILURE() << path << " is gone";
      } else if (now.at(path) != before && now.at(path) != after) {
        ADD_FAILURE() << path << " is neither old nor new:\n" << now.at(path);
      }
    }
    // The next start finishes or undoes the write.
    const tarvex_mcp::pipes::Outcome restart = tarvex_mcp::pipes::run(dir, root_argument(dir), Initialize + "\n");
    EXPECT_EQ(restart.code, 0) << restart.err;
    const Files recovered = sources_of(dir);
    EXPECT_TRUE(recovered == states[answered] || recovered == states[answered + 1]) << restart.err;
    EXPECT_THAT(leftovers(dir), testing::IsEmpty());
  }
}

// A file saved after the crash and before the restart keeps what was saved; the rest of the write is finished.
TEST(McpWrites, ARestartKeepsAFileSavedSinceTheCrash) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string rename =
      Initialize + "\n" + call_line(2, "rename", {{"name", "leaf"}, {"new_name", "cell"}}) + "\n";
  support::TempDir dir(Project);
  {
    // At the replacement of the first file: every new text is staged by then.
    const Environment tracing = killed_at_replacement(1, "/rtl/.leaf.sv.");
    ASSERT_EQ(tarvex_mcp::pipes::run(dir, root_argument(dir), rename).code, 128 + SIGKILL);
  }
  EXPECT_THAT(dir.read("rtl/leaf.sv"), HasSubstr("module leaf "));
  dir.write("rtl/mid.sv", "module mid (input a, output b);\n  leaf u (.p(a), .r(b)); // saved\nendmodule\n");
  const tarvex_mcp::pipes::Outcome restart = tarvex_mcp::pipes::run(dir, root_argument(dir), Initialize + "\n");
  EXPECT_THAT(restart.err, HasSubstr("left `rtl/mid.sv` as it is"));
  EXPECT_EQ(dir.read("rtl/mid.sv"), "module mid (input a, output b);\n  leaf u (.p(a), .r(b)); // saved\nendmodule\n");
  EXPECT_THAT(dir.read("rtl/leaf.sv"), HasSubstr("module cell "));
  EXPECT_THAT(dir.read("rtl/top.sv"), HasSubstr(" cell l "));
  EXPECT_THAT(dir.read("sub/other.sv"), HasSubstr(" cell k "));
  EXPECT_THAT(leftovers(dir), testing::IsEmpty());
}

// The command line, started on the tree that a killed server left half renamed, finishes the rename before it reads:
// given the root, a folder below it or files by name, as the journal stands in the root or above the files.
TEST(McpWrites, TheCommandLineFinishesAWriteTheKilledServerLeft) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string rename =
      Initialize + "\n" + call_line(2, "rename", {{"name", "leaf"}, {"new_name", "cell"}}) + "\n";
  const std::vector<Files> states = answers();
  for (const std::string run :
       {"tarvex check --select unknown-port .", "cd rtl && tarvex check --select unknown-port .",
        "tarvex --check --no-cache rtl/top.sv rtl/mid.sv"}) {
    SCOPED_TRACE(run);
    support::TempDir dir(Project);
    {
      // At the rename of the third file of four: two are renamed, two wait beside their files.
      const Environment tracing = killed_at_replacement(1, "/rtl/.top.sv.");
      ASSERT_EQ(tarvex_mcp::pipes::run(dir, root_argument(dir), rename).code, 128 + SIGKILL);
    }
    // The journal, the locks of its directory and of the targets' two, and two staged texts.
    ASSERT_THAT(leftovers(dir), testing::SizeIs(6));
    const std::string command = "cd '" + dir.absolute("") + "' && PATH='" TARVEX_BIN_DIR "':$PATH && " + run + " >'" +
                                dir.absolute(".mcp-out") + "' 2>'" + dir.absolute(".mcp-err") + "'";
    static_cast<void>(std::system(command.c_str()));
    EXPECT_THAT(dir.read(".mcp-err"),
                HasSubstr("warning: finished an interrupted write of 4 files, 2 of them replaced now\n"));
    EXPECT_EQ(sources_of(dir), states[1]);
    EXPECT_THAT(leftovers(dir), testing::IsEmpty());
  }
}

// The program with standard input from `input`, both outputs into the directory, and the child's own limits.
template <typename Limit>
tarvex_mcp::pipes::Outcome run_limited(const support::TempDir& dir, const std::string& input, Limit limit) {
  dir.write(".mcp-in", input);
  const pid_t child = fork();
  if (child == 0) {
    dup2(open(dir.absolute(".mcp-in").c_str(), O_RDONLY), 0);
    dup2(open(dir.absolute(".mcp-out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(dir.absolute(".mcp-err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    limit();
    execl(TARVEX_MCP, TARVEX_MCP, "--root", dir.absolute("").c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  tarvex_mcp::pipes::Outcome outcome{.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                                     .err = dir.read(".mcp-err")};
  std::istringstream out(dir.read(".mcp-out"));
  for (std::string line; std::getline(out, line);) outcome.replies.push_back(line);
  return outcome;
}

std::string tool_text(const std::string& reply) {
  const auto parsed = json::parse(reply);
  if (!parsed) return "not JSON: " + reply;
  const json::Json& result = (*parsed)["result"];
  const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
  return result["isError"].get<bool>() ? "error: " + text : text;
}

// A file of many lines that uses the module, larger than the limit below.
std::string large_user() {
  std::string text = "module big;\n";
  for (int i = 0; i < 300; ++i) text += "  leaf u" + std::to_string(i) + " (.p(1'b0), .r());\n";
  return text + "endmodule\n";
}

TEST(McpWrites, AFileSizeLimitOrAReadOnlyDirectoryWritesNothing) {
  const std::string rename = call_line(2, "rename", {{"name", "leaf"}, {"new_name", "cell"}});
  {
    support::TempDir dir(Project);
    dir.write("rtl/zbig.sv", large_user());
    ASSERT_GT(dir.read("rtl/zbig.sv").size(), 8192u);
    const Files before = files_of(dir, Own);
    // As `ulimit -f 16`: files up to 8 KiB; the write beyond fails, not the process, as SIGXFSZ is ignored.
    const tarvex_mcp::pipes::Outcome outcome = run_limited(dir, Initialize + "\n" + rename + "\n", [] {
      const rlimit limit{.rlim_cur = 8192, .rlim_max = 8192};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    ASSERT_EQ(outcome.replies.size(), 2u) << outcome.err;
    EXPECT_THAT(tool_text(outcome.replies[1]), StartsWith("error: written 0 of 5: nothing; failed on `rtl/zbig.sv`: "));
    EXPECT_EQ(files_of(dir, Own), before);
    EXPECT_THAT(leftovers(dir), testing::IsEmpty());
  }
  {
    support::TempDir dir(Project);
    const Files before = files_of(dir, Own);
    std::filesystem::permissions(dir.absolute("sub"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The files of `rtl/` are staged by then; `sub/` refuses the temporary file of its own.
    const tarvex_mcp::pipes::Outcome outcome = run_limited(dir, Initialize + "\n" + rename + "\n", [] {
      // An administrator writes anywhere; the server runs as a user who may not. Others have no such rights.
      for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
    });
    std::filesystem::permissions(dir.absolute("sub"), std::filesystem::perms::owner_all);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    ASSERT_EQ(outcome.replies.size(), 2u) << outcome.err;
    // Its lock, which every writer of its files takes, cannot be made there.
    EXPECT_EQ(tool_text(outcome.replies[1]),
              "error: cannot lock " + dir.absolute("sub") + " for the write: Permission denied; nothing written.");
    EXPECT_EQ(files_of(dir, Own), before);
    EXPECT_THAT(leftovers(dir), testing::IsEmpty());
  }
}

}  // namespace
}  // namespace faults
