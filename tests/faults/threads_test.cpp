// The programs under a limit on their address space, where threads with large stacks soon cannot start: each runs
// on the threads that could, or ends with one clear error, and the servers go on answering.
#include <string>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.hpp"

namespace faults {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

struct Outcome {
  int code;
  std::string out;
  std::string err;

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& outcome, std::ostream* stream) {
    *stream << "exit code " << outcome.code << "\n--- stdout\n" << outcome.out << "--- stderr\n" << outcome.err;
  }
};

// `words` run in `dir` under `prlimit --as` when `megabytes` is given, with `input` on standard input.
Outcome run(const support::TempDir& dir, const std::vector<std::string>& words, std::optional<int> megabytes,
            const std::string& input = "") {
  dir.write(".git/in", input);
  std::vector<std::string> command;
  if (megabytes) command = {"prlimit", "--as=" + std::to_string(std::size_t(*megabytes) << 20)};
  command.insert(command.end(), words.begin(), words.end());
  const pid_t child = fork();
  if (child == 0) {
    dup2(open(dir.absolute(".git/in").c_str(), O_RDONLY), 0);
    dup2(open(dir.absolute(".git/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(dir.absolute(".git/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), dir.read(".git/out"), dir.read(".git/err")};
}

// From too little for the first thread with a large stack to room for a few of the sixteen asked for. Where memory
// runs out depends on where the system placed each mapping, so the steps are small.
const std::vector<int> Limits = {40, 48, 56, 60, 64, 68, 72, 80, 88, 96, 112, 128, 192, 256, 512};
// From this limit up every program does its whole work, on fewer threads than it asks for.
bool does_its_work(int megabytes) { return megabytes >= 64; }

bool limits_apply() {
#if defined(__SANITIZE_ADDRESS__)
  return false;  // the sanitizer's shadow memory alone is larger than any of the limits
#else
  return true;
#endif
}

std::string one_line_modules(support::TempDir& dir) {
  for (int i = 0; i < 200; ++i)
    dir.write("m" + std::to_string(i) + ".sv", "module m" + std::to_string(i) + "; endmodule\n");
  return dir.read("m7.sv");
}

TEST(Threads, TheCommandLineRunsOnTheThreadsThatStartOrEndsWithOneError) {
  if (!limits_apply()) GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
  support::TempDir dir({{".git/HEAD", ""}});
  const std::string before = one_line_modules(dir);
  const std::string tarvex = TARVEX_BIN_DIR "/tarvex";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{tarvex, "check", "--threads", "16", "."},
        std::vector<std::string>{tarvex, "--check", "--threads", "16", "."}}) {
    SCOPED_TRACE(command[1]);
    const Outcome unlimited = run(dir, command, std::nullopt);
    ASSERT_THAT(unlimited.code, testing::Le(1)) << unlimited.err;
    for (const int megabytes : Limits) {
      SCOPED_TRACE(megabytes);
      const Outcome limited = run(dir, command, megabytes);
      if (does_its_work(megabytes)) {
        EXPECT_EQ(limited, unlimited);
      } else if (limited != unlimited) {
        EXPECT_EQ(limited.code, 2) << limited.err;
        EXPECT_EQ(limited.out, "");
        EXPECT_THAT(limited.err, MatchesRegex("error: [^\n]*\n"));
      }
    }
  }
  EXPECT_EQ(dir.read("m7.sv"), before);
}

// A generated netlist of 200,000 nets, whose check or formatting needs some hundred megabytes, beside a small file.
void large_netlist(support::TempDir& dir) {
  std::string text = "module big (\n    input  logic [7:0] a,\n    output logic [7:0] y\n);\n  wire [7:0] w0 = a;\n";
  for (int i = 1; i < 200000; ++i) text += fmt::format("  wire [7:0] w{} = w{} + 8'd1;\n", i, i - 1);
  text += "  assign y = w199999;\nendmodule\n";
  dir.write("big.sv", text);
  dir.write("tiny.sv", "module tiny;\nendmodule\n");
}

TEST(OutOfMemory, TheCommandLineSaysSoOfTheRunOrOfTheFileAndFails) {
  if (!limits_apply()) GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
  support::TempDir dir({{".git/HEAD", ""}});
  large_netlist(dir);
  const std::string tarvex = TARVEX_BIN_DIR "/tarvex";
  for (const std::vector<std::string>& command : {std::vector<std::string>{tarvex, "check", "--no-cache", "."},
                                                  std::vector<std::string>{tarvex, "--check", "--no-cache", "."}}) {
    SCOPED_TRACE(command[1]);
    const Outcome unlimited = run(dir, command, std::nullopt);
    ASSERT_THAT(unlimited.code, testing::Le(1)) << unlimited.err;
    int out_of_memory = 0;
    // From too little to read the large file to nearly enough for all of its work.
    for (const int megabytes : {64, 256, 320}) {
      SCOPED_TRACE(megabytes);
      const Outcome limited = run(dir, command, megabytes);
      if (limited == unlimited) continue;
      ++out_of_memory;
      EXPECT_EQ(limited.code, 2) << limited.err;
      EXPECT_THAT(limited.err, Not(HasSubstr("panicked")));
      EXPECT_THAT(limited.err, MatchesRegex("(.*\n)?error: (\\./big\\.sv: )?out of memory( while "
                                            "(linting|formatting))?\n(.*\n)?"));
    }
    EXPECT_GT(out_of_memory, 0) << "no limit was too small";
  }
}

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(Threads, TheServersAnswerEveryRequestOrEndWithAnError) {
  if (!limits_apply()) GTEST_SKIP() << "the sanitizers need more address space than the limits leave";
  support::TempDir dir({{".git/HEAD", ""}});
  one_line_modules(dir);
  const std::string root = dir.absolute("");
  const std::string uri = "file://" + dir.absolute("m7.sv");
  const std::string editor =
      frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"rootUri":"file://)" + root +
            R"("}})") +
      frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") +
      frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
            R"(","languageId":"systemverilog","version":1,"text":"module m7;  endmodule\n"}}})") +
      frame(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/formatting","params":{"textDocument":{"uri":")" + uri +
            R"("},"options":{"tabSize":2,"insertSpaces":true}}})") +
      frame(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})") + frame(R"({"jsonrpc":"2.0","method":"exit"})");
  const std::string agent =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"find","arguments":{"name":"m7"}}})"
      "\n";
  struct Server {
    std::vector<std::string> command;
    std::string input;
    std::string last_answered;  // the answer to the last request, which may tell a failure
    std::string answer;         // the answer that a server with room for its work gives
    std::string failed;         // how it ends when it cannot go on
  };
  for (const Server& server : {
           Server{{TARVEX_BIN_DIR "/tarvex-server"},
                  editor,
                  R"({"id":3,"jsonrpc":"2.0","result":null})",
                  R"({"id":2,"jsonrpc":"2.0","result":[{"newText":"module m7;\nendmodule\n")",
                  "Error: \"[^\n]*\"\n"},
           Server{{TARVEX_BIN_DIR "/tarvex-mcp", "--root", root},
                  agent,
                  R"({"id":2,)",
                  "module m7 m7.sv:1",
                  "tarvex-mcp: [^\n]*\n"},
       }) {
    SCOPED_TRACE(server.command[0]);
    ASSERT_THAT(run(dir, server.command, std::nullopt, server.input).out, HasSubstr(server.answer));
    for (const int megabytes : Limits) {
      SCOPED_TRACE(megabytes);
      const Outcome limited = run(dir, server.command, megabytes, server.input);
      // A server that ends well has answered everything; one that cannot go on says so.
      if (does_its_work(megabytes)) {
        // Which threads got their room first varies from run to run.
        for (int again = 0; again < 4; ++again) {
          const Outcome next = again == 0 ? limited : run(dir, server.command, megabytes, server.input);
          EXPECT_EQ(next.code, 0) << next.err;
          EXPECT_THAT(next.out, HasSubstr(server.answer)) << next.err;
          EXPECT_THAT(next.out, HasSubstr(server.last_answered)) << next.err;
        }
      } else if (limited.code == 0) {
        EXPECT_THAT(limited.out, HasSubstr(server.last_answered)) << limited.err;
      } else {
        EXPECT_THAT(limited.err, MatchesRegex(server.failed)) << limited.code;
      }
    }
  }
}

}  // namespace
}  // namespace faults
