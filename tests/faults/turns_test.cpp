// Writers of one root take turns, and another program's change that lands while a write runs is never lost: the
// second writer, or the write that meets the change, refuses and leaves every file as it found it. Each change is
// made by the tracer at a chosen moment of the writer, while the writer waits.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "json/json.hpp"
#include "tests/cli/language_client.hpp"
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

// A save into a file that the write replaced already, as another fails it: turning the write back leaves that file
// with the save, and the answer names it; the next start finds the journal the write kept and leaves the file so.
TEST(Turns, ASaveIntoAFileReplacedBeforeTheWriteFailedIsKept) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::initializer_list<std::pair<std::string, std::string>> files = {
      {".git/HEAD", ""},
      {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
      {"rtl/top0.sv", "module top0;\n  leaf u ();\nendmodule\n"}};
  support::TempDir dir(files);
  const std::string save =
      "cd " + quoted(dir.absolute("")) + " && printf '// saved meanwhile\\n' | tee -a rtl/leaf.sv >>rtl/top0.sv";
  tarvex_mcp::pipes::Outcome outcome;
  {
    // At the replacement of rtl/top0.sv, after that of rtl/leaf.sv.
    const Environment tracing = changed_at_replacement(1, dir.absolute("rtl/.top0.sv."), save);
    outcome = tarvex_mcp::pipes::run(dir, root_argument(dir), rename_script("leaf", "leaf2"));
  }
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(answer(outcome.replies),
            "error: written 1 of 2: rtl/leaf.sv; failed on `rtl/top0.sv`: changed on disk since it was read; could "
            "not put back `rtl/leaf.sv` (changed on disk since it was read), which keeps its new text.");
  EXPECT_EQ(dir.read("rtl/leaf.sv"), "module leaf2;\nendmodule\n// saved meanwhile\n");
  EXPECT_EQ(dir.read("rtl/top0.sv"), "module top0;\n  leaf u ();\nendmodule\n// saved meanwhile\n");
  // Nothing is left to put back, so the old text staged for it goes too.
  EXPECT_THAT(files_of(dir), testing::Not(testing::Contains(testing::Key(testing::HasSubstr("tarvex-put")))));
  const tarvex_mcp::pipes::Outcome next =
      tarvex_mcp::pipes::run(dir, root_argument(dir), tarvex_mcp::pipes::lines({Initialize}));
  ASSERT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(dir.read("rtl/leaf.sv"), "module leaf2;\nendmodule\n// saved meanwhile\n");
  EXPECT_THAT(leftovers(dir), testing::IsEmpty());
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

// A program saves a file just before a writer exchanges it (A) and again into the file it has just exchanged in
// (B), before the writer, which finds A, puts the file back: the file keeps A, and what the putting back took out
// holds B, which is kept beside it under the name the refusal gives. Every writer alike.
TEST(Turns, ASaveIntoTheNewTextBeforeItIsPutBackIsKept) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string old = "module t;\n\twire a;\nendmodule\n";
  const std::string format = tarvex_mcp::pipes::lines(
      {Initialize,
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"format","arguments":{"files":"t.v"}}})"});
  const std::string staged = "module t;\n  wire a;\nendmodule\n";
  for (const std::string& command : {quoted(TARVEX_BIN_DIR "/tarvex") + " --no-cache t.v",
                                     quoted(TARVEX_BIN_DIR "/tarvex") + " check --fix --select no-tabs t.v",
                                     quoted(TARVEX_MCP) + " --root . <.git/in"}) {
    SCOPED_TRACE(command);
    support::TempDir dir({{".git/HEAD", ""}, {".git/in", format}, {"t.v", old}});
    const std::string saves = "cd " + quoted(dir.absolute("")) +
                              " && printf '// saved A\\n' >>t.v && for staged in .t.v.*.tarvex-tmp; do printf '// "
                              "saved B\\n' >>\"$staged\"; done";
    std::string said;
    {
      const Environment tracing = changed_at_replacement(1, dir.absolute(".t.v."), saves);
      std::system(
          ("cd " + quoted(dir.absolute("")) + " && " + quoted(KILL_AT) + " " + command + " >.git/said 2>&1").c_str());
    }
    said = dir.read(".git/said");
    EXPECT_EQ(dir.read("t.v"), old + "// saved A\n");
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(said, kept,
                                  std::regex("changed on disk since it was read, and what was saved "
                                             "into its new text meanwhile is kept in ([^ ;\"]+)")))
        << said;
    const std::string name = std::filesystem::path(kept[1].str()).filename().string();
    EXPECT_EQ(dir.read(name), staged + "// saved B\n");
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

// An agent's write held at a moment of its own, with the locks it holds: the tracer, with the agent in its hands,
// tells its id and stops itself there, until `resume`.
class HeldAgent {
 public:
  // Holds the agent at its replacement of the file whose path holds `match`.
  HeldAgent(const support::TempDir& dir, const std::string& script, const std::string& match) {
    const std::string held = dir.absolute(".held");
    EXPECT_EQ(mkfifo(held.c_str(), 0600), 0);
    dir.write(".mcp-in", script);
    {
      // Only the agent is traced: the programs the test starts later run as they are.
      const Environment tracing =
          changed_at_replacement(1, match, "echo $PPID >" + quoted(held) + "; kill -STOP $PPID");
      const std::string writer = support::shell_command(support::program_command("TARVEX_MCP", TARVEX_MCP)) + " " +
                                 root_argument(dir) + " <" + quoted(dir.absolute(".mcp-in")) + " >" +
                                 quoted(dir.absolute(".mcp-out")) + " 2>" + quoted(dir.absolute(".mcp-err"));
      writing_ = fork();
      if (writing_ == 0) {
        execl("/bin/sh", "sh", "-c", writer.c_str(), nullptr);
        _exit(127);
      }
    }
    std::ifstream(held) >> tracer_;
    EXPECT_GT(tracer_, 0);
  }
  HeldAgent(const HeldAgent&) = delete;
  ~HeldAgent() { resume(); }

  // The agent's exit status.
  int resume() {
    if (writing_ > 0) {
      if (tracer_ > 0) kill(tracer_, SIGCONT);
      waitpid(writing_, &status_, 0);
      writing_ = 0;
    }
    return WEXITSTATUS(status_);
  }

 private:
  pid_t writing_ = 0;
  pid_t tracer_ = 0;
  int status_ = 0;
};

// While a writer is held in the middle of its replacements, the command line that reads the files says that it
// waits, and reads them once the write has ended: it finds the port renamed everywhere.
TEST(Turns, AReaderWaitsForAWriterHeldInTheMiddleAndReadsTheWholeWrite) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string rename = rename_script("child.a", "d");
  support::TempDir dir(PortProject);
  // At its replacement of the second file.
  HeldAgent writer(dir, rename, "/rtl/.b_top.sv.");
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
  const int write_status = writer.resume();
  while (std::fgets(line, sizeof line, said)) lines += line;
  const int read_status = pclose(said);

  const std::string root = dir.absolute("").substr(0, dir.absolute("").size() - 1);
  EXPECT_EQ(lines, "warning: waiting for another program's write in " + root + " to end\n");
  EXPECT_EQ(WEXITSTATUS(read_status), 0);
  EXPECT_EQ(write_status, 0) << dir.read(".mcp-err");
  EXPECT_EQ(dir.read("rtl/child.sv"), "module child (input d);\nendmodule\n");
}

// The command line formats a file in place and is held at its replacement, after its last look at the file, while
// an agent renames a module that the file uses. The agent meets the formatter at the lock of the file's directory,
// though no lock file stood when the formatter began and the agent's root is another folder: it refuses, and the
// formatting keeps the file as the agent found it.
TEST(Turns, AnAgentWaitsForTheCommandLineHeldAtItsReplacement) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::initializer_list<std::pair<std::string, std::string>> files = {
      {".git/HEAD", ""},
      {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
      {"rtl/top.sv", "module top;\nleaf   u();\nendmodule\n"}};
  const std::string formatter = quoted(TARVEX_BIN_DIR "/tarvex") + " --no-cache rtl/top.sv >/dev/null 2>&1";
  long moments = 0;
  {
    support::TempDir trial(files);
    const Environment tracing = counted("/rtl/.top.sv.", trial.absolute(".count"));
    ASSERT_EQ(std::system(("cd " + quoted(trial.absolute("")) + " && " + quoted(KILL_AT) + " " + formatter).c_str()),
              0);
    std::ifstream(trial.absolute(".count")) >> moments;
  }
  ASSERT_GE(moments, 2);
  support::TempDir dir(files);
  dir.write(".mcp-in", rename_script("leaf", "leaf2"));
  const std::string agent = quoted(TARVEX_MCP) + " --root " + quoted(dir.absolute("rtl")) + " <" +
                            quoted(dir.absolute(".mcp-in")) + " >" + quoted(dir.absolute(".mcp-out")) + " 2>/dev/null";
  {
    // The last moment is the rename of the formatted text over the file.
    const Environment tracing = changed_at(moments, "/rtl/.top.sv.", agent);
    ASSERT_EQ(std::system(("cd " + quoted(dir.absolute("")) + " && " + quoted(KILL_AT) + " " + formatter).c_str()), 0);
  }
  const std::string out = dir.read(".mcp-out");
  const std::size_t end = out.find('\n');
  EXPECT_EQ(answer({out.substr(0, end), out.substr(end + 1)}),
            "error: another program is writing in " + dir.absolute("rtl") + "; nothing written.");
  EXPECT_EQ(dir.read("rtl/top.sv"), "module top;\n  leaf u ();\nendmodule\n");
  EXPECT_EQ(dir.read("rtl/leaf.sv"), "module leaf;\nendmodule\n");
}

// The language server, started while an agent is held in the middle of its write, answers the editor while it
// waits for the writer, tells the wait once and, once its patience has run out, ends its scan: it meets the same
// writer's lock again in the walk and neither waits nor scans again for it.
TEST(Turns, TheLanguageServerAnswersWhileItWaitsForAHeldWriter) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  const std::string rename = rename_script("child.a", "d");
  support::TempDir dir(PortProject);
  HeldAgent writer(dir, rename, "/rtl/.b_top.sv.");

  cli::LanguageClient client;
  client.initialize(
      {{"capabilities", {{"window", {{"workDoneProgress", true}}}, {"workspace", {{"configuration", true}}}}},
       {"rootUri", cli::file_uri(dir.absolute(""))}});
  const cli::Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", cli::Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  const auto logged = [](const cli::Json& message, const std::string& text) {
    return message.value("method", "") == "window/logMessage" &&
           message["params"]["message"].get<std::string>().find(text) != std::string::npos;
  };
  client.wait_for([&](const cli::Json& m) { return logged(m, "waiting for another program's write"); }, "the wait");
  const std::string uri = cli::file_uri(dir.absolute("rtl/child.sv"));
  client.notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", dir.read("rtl/child.sv")}}}});
  const cli::Json symbols = client.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  EXPECT_FALSE(symbols.empty());
  const auto count = [&](const std::string& text) {
    return std::ranges::count_if(client.seen(), [&](const cli::Json& m) { return logged(m, text); });
  };
  // Answered while the server still waits.
  EXPECT_EQ(count("read it as it is"), 0);
  client.wait_for(
      [](const cli::Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
  EXPECT_EQ(count("waiting for another program's write"), 1);
  EXPECT_EQ(count("read it as it is"), 1);
  EXPECT_EQ(writer.resume(), 0);
  client.shut_down();
}

}  // namespace
}  // namespace faults
