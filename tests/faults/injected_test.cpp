// System calls that fail as a failing disk makes them fail, injected by the system call tracer: the removal of a
// file a write made for itself, and the look at a file named on the command line. A write that succeeded says what
// it left behind, and a file that cannot be looked at is told with the system's reason.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "json/json.hpp"
#include "tests/cli/shell.hpp"
#include "tests/faults/faults.hpp"

namespace faults {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

bool injection_allowed() {
  const int status = std::system("strace -qq -o /dev/null -e inject=getppid:error=EIO /bin/true 2>/dev/null");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The start of a command line that runs a program under the tracer, with `what` injected.
std::string traced(const std::string& what) {
  return fmt::format("ASAN_OPTIONS='{}' strace -f -qq -o /dev/null {} ", untraced_leak_check(), what);
}

// The same with the program's `at`th removal of a file failing.
std::string failing_removal(int at) { return traced(fmt::format("-e inject=unlink:error=EIO:when={}", at)); }

// The file named by the one warning of `said`, its name between `quote`s; none without a warning.
std::optional<std::string> named_leftover(const std::string& said, const std::string& quote) {
  const std::regex warning("warning: could not remove " + quote + "([^\n]+)" + quote + ": Input/output error\n");
  std::smatch found;
  if (!std::regex_search(said, found, warning)) return std::nullopt;
  return found[1].str();
}

const std::string Old = "module {};\n\twire   x;\nendmodule\n";

// Each removal of a write's own files fails once in turn, the old text an exchange took out of a file's place or a
// lock file: the files are written all the same and the run succeeds, but it names what it could not remove.
TEST(Injected, TheCommandLineNamesWhatItsWritesLeftBehind) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  struct Case {
    std::string command;
    std::string summary;
    std::string fixed;  // the text of `a.sv` afterwards
  };
  const Case cases[] = {
      {"tarvex --no-cache --threads 1 a.sv b.sv c.sv", "3 files reformatted\n", "module a;\n  wire x;\nendmodule\n"},
      {"tarvex check --fix --select no-tabs --threads 1 a.sv b.sv c.sv", "fixed 3 violations\n",
       "module a;\n  wire   x;\nendmodule\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    int failed = 0;
    for (int at = 1; at < 20; ++at) {
      SCOPED_TRACE(at);
      const cli::Project project;
      for (const char* name : {"a", "b", "c"}) {
        project.write(std::string(name) + ".sv", fmt::format(fmt::runtime(Old), name));
      }
      const cli::Outcome outcome = project.run(failing_removal(at) + test.command);
      ASSERT_EQ(outcome.code, 0) << outcome.err;
      EXPECT_EQ(project.read("a.sv"), test.fixed);
      const std::optional<std::string> named = named_leftover(outcome.err, "");
      if (!named) {
        EXPECT_EQ(outcome.err, test.summary);
        EXPECT_THAT(leftovers(project), testing::IsEmpty());
        break;
      }
      ++failed;
      EXPECT_THAT(outcome.err, MatchesRegex("warning: [^\n]*\n" + test.summary));
      // A lock file left by one file's write is the next one's lock, which that write removes.
      for (const std::string& left : leftovers(project)) EXPECT_EQ(project.absolute(left), *named);
      if (named->ends_with(".tarvex-tmp")) {
        const std::string name = named->substr(named->rfind('/') + 2, 1);
        EXPECT_EQ(project.read(named->substr(project.absolute("").size())), fmt::format(fmt::runtime(Old), name));
      }
    }
    // For each file its old text and its lock.
    EXPECT_EQ(failed, 6);
  }
}

// The agent's call that renames `leaf` to `cell`, as one line of its input.
std::string rename_leaf_to_cell() {
  return json::write({{"jsonrpc", "2.0"},
                      {"id", 2},
                      {"method", "tools/call"},
                      {"params", {{"name", "rename"}, {"arguments", {{"name", "leaf"}, {"new_name", "cell"}}}}}});
}

// The same for the agent's journaled write of a rename in two folders: the old texts, the journal, and the locks of
// the journal's folder and of each target's.
TEST(Injected, TheAgentNamesWhatItsWriteLeftBehind) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const std::string rename = rename_leaf_to_cell();
  int failed = 0;
  for (int at = 1; at < 20; ++at) {
    SCOPED_TRACE(at);
    const cli::Project project{{"rtl/leaf.sv", "module leaf;\nendmodule\n"},
                               {"sub/top.sv", "module top;\n  leaf u ();\nendmodule\n"}};
    project.write(".git/in", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                             "\n" +
                                 rename + "\n");
    const cli::Outcome outcome =
        project.run(failing_removal(at) + "'" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const json::Json result = second_result(outcome.out);
    ASSERT_TRUE(result.is_object()) << outcome.out;
    ASSERT_FALSE(result["isError"].get<bool>()) << outcome.out;
    const std::string text = result["content"][0]["text"].get<std::string>();
    EXPECT_EQ(project.read("rtl/leaf.sv"), "module cell;\nendmodule\n");
    EXPECT_EQ(project.read("sub/top.sv"), "module top;\n  cell u ();\nendmodule\n");
    const std::optional<std::string> named = named_leftover(text, "`");
    if (!named) {
      EXPECT_EQ(text, "renamed 2 sites in 2 files\n");
      EXPECT_THAT(leftovers(project), testing::IsEmpty());
      break;
    }
    ++failed;
    EXPECT_THAT(text, MatchesRegex("renamed 2 sites in 2 files\nwarning: [^\n]*\n"));
    EXPECT_THAT(leftovers(project), testing::ElementsAre(*named));
  }
  EXPECT_EQ(failed, 6);
}

// The agent's rename in five folders of its root, killed at each removal of a file of its own in turn (an old text,
// the journal, a lock): the next start of an agent of that root finds the design renamed and lets go of every lock
// the kill left, as the root's lock goes last and names the others; and so does the first call of an agent whose
// root is the folder above, where none of them is in its root or above it, where its start looks: its walk meets
// them, or its filelist's files lead to them.
TEST(Injected, TheNextAgentLetsGoOfTheLocksAKillLeft) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const std::string start = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                            "\n";
  const std::string rename = rename_leaf_to_cell();
  const std::string hierarchy = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"hierarchy"}})";
  const std::vector<std::string> users = {"proj/a/top.sv", "proj/b/c/mid.sv", "proj/d/low.sv", "proj/e/end.sv"};
  enum class Next { Start, Walk, Filelist };
  for (const Next kind : {Next::Start, Next::Walk, Next::Filelist}) {
    SCOPED_TRACE(static_cast<int>(kind));
    int killed = 0;
    for (int at = 1; at < 40; ++at) {
      SCOPED_TRACE(at);
      const cli::Project project{{"proj/rtl/leaf.sv", "module leaf;\nendmodule\n"}};
      std::string filelist = "proj/rtl/leaf.sv\n";
      for (std::size_t user = 0; user < users.size(); ++user) {
        project.write(users[user], fmt::format("module m{};\n  leaf u ();\nendmodule\n", user));
        filelist += users[user] + "\n";
      }
      project.write("design.f", filelist);
      project.write(".git/rename", start + rename + "\n");
      project.write(".git/hierarchy", start + hierarchy + "\n");
      project.write(".git/start", start);
      const std::string writer = "'" TARVEX_MCP "' --root '" + project.absolute("proj") + "'";
      const cli::Outcome renamed =
          project.run(traced(fmt::format("-e trace=unlink -e inject=unlink:signal=KILL:when={}", at)) + writer +
                      " <.git/rename || true");
      if (second_result(renamed.out).is_object()) {
        EXPECT_THAT(leftovers(project), testing::IsEmpty());
        break;
      }
      ++killed;
      // Only the removals of the old texts, the journal and the locks come after the journal's closing mark.
      EXPECT_THAT(leftovers(project), testing::Not(testing::IsEmpty()));
      const std::string reader =
          kind == Next::Start
              ? writer + " <.git/start"
              : "'" TARVEX_MCP "' --root '" + project.absolute("") + "'" +
                    (kind == Next::Filelist ? " --filelist '" + project.absolute("design.f") + "'" : "") +
                    " <.git/hierarchy";
      const cli::Outcome next = project.run(reader);
      ASSERT_EQ(next.code, 0) << next.err;
      if (kind != Next::Start) {
        ASSERT_TRUE(second_result(next.out).is_object()) << next.out;
      }
      EXPECT_THAT(leftovers(project), testing::IsEmpty());
      EXPECT_EQ(project.read("proj/rtl/leaf.sv"), "module cell;\nendmodule\n");
      for (const std::string& user : users) EXPECT_THAT(project.read(user), HasSubstr("  cell u ();\n")) << user;
    }
    // An old text for each of the five files, the journal, and the locks of the root and of the five folders.
    EXPECT_EQ(killed, 12);
  }
}

// An old text that a write could not remove is named, and the next write of its file, by any writer, removes it and
// names it; a file there of the same name's kind that holds something else, as what another program saved that a
// failed write could not put back, is kept.
TEST(Injected, TheNextWriteRemovesTheOldTextAnEarlierOneLeft) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const auto agent = [](const std::string& tool, const std::string& arguments) {
    return "'" TARVEX_MCP
           "' --root . <<'EOF'\n"
           R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
           "\n"
           R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" +
           tool + R"(","arguments":)" + arguments + "}}\nEOF\n";
  };
  struct Case {
    std::string command;
    std::string quote;  // around a path the writer names
  };
  const Case cases[] = {
      {"tarvex --no-cache rtl/m.sv", ""},
      {"tarvex check --fix --select no-tabs rtl/m.sv", ""},
      {agent("format", R"({"files":"rtl/m.sv"})"), "`"},
      {agent("rename", R"({"name":"m","new_name":"cell"})"), "`"},
  };
  const std::string old = "module m;\n\twire  a;\nendmodule\n";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    // What the writer says: the agent in its answer.
    const auto told = [&](const cli::Outcome& outcome) {
      if (test.quote.empty()) return outcome.out + outcome.err;
      const json::Json result = second_result(outcome.out);
      return result.is_object() ? result["content"][0]["text"].get<std::string>() : outcome.out;
    };
    const cli::Project project{{"rtl/m.sv", old}};
    const std::regex could_not("could not remove " + test.quote + "([^\n]*\\.tarvex-tmp)" + test.quote +
                               ": Permission denied");
    std::smatch named;
    std::string said;
    for (int at = 1; at < 6 && named.empty(); ++at) {
      project.write("rtl/m.sv", old);
      for (const std::string& left : leftovers(project)) std::filesystem::remove(project.absolute(left));
      const cli::Outcome outcome =
          project.run(traced(fmt::format("-e inject=unlink:error=EACCES:when={}", at)) + test.command);
      ASSERT_EQ(outcome.code, 0) << outcome.err;
      said = told(outcome);
      std::regex_search(said, named, could_not);
    }
    ASSERT_FALSE(named.empty()) << said;
    const std::string shown = named[1].str();
    const std::filesystem::path root = std::filesystem::canonical(project.absolute(""));
    const std::filesystem::path left = test.quote.empty() ? std::filesystem::path(shown) : root / shown;
    ASSERT_TRUE(std::filesystem::exists(left)) << left;
    // Beside it, as its writer of another process would have named it, what another program saved.
    const std::string name = left.filename().string();
    const std::size_t process = name.find('.', std::string(".m.sv.").size());
    const std::filesystem::path saved = left.parent_path() / (".m.sv.1" + name.substr(process));
    const std::string saved_path = std::filesystem::relative(saved, root).string();
    project.write(saved_path, "saved meanwhile\n");

    project.write("rtl/m.sv", old);
    const cli::Outcome next = project.run(test.command);
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_THAT(told(next),
                HasSubstr("removed " + test.quote + shown + test.quote + ", the old text an earlier write left\n"));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_THAT(leftovers(project), testing::ElementsAre(saved_path));
    EXPECT_EQ(project.read(saved_path), "saved meanwhile\n");
  }
}

// Each sync of the agent's write of two files fails in turn: one before the first replacement fails the write and
// names what it failed on, the file whose new text it was, the journal or a folder; one of a folder after the last
// replacement leaves the write done, with a warning that the change may not survive a power loss.
TEST(Injected, AFailedSyncNamesWhatItFailedOn) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const std::string rename = rename_leaf_to_cell();
  const std::string unwritten = "written 0 of 2: nothing; failed on `";
  const std::string renamed = "renamed 2 sites in 2 files\n";
  const std::string warning =
      "warning: could not sync `{}` to the disk \\(Input/output error\\): the change may not "
      "survive a power loss\n";
  // By the sync that fails: the staged texts, the journal, the folders that name them, then the targets' folders.
  const std::string answers[] = {
      unwritten + "rtl/leaf\\.sv`: cannot sync its new text to the disk \\(Input/output error\\)",
      unwritten + "sub/top\\.sv`: cannot sync its new text to the disk \\(Input/output error\\)",
      unwritten + "\\.tarvex-write\\.[0-9]+\\.[0-9]+`: cannot sync the journal to the disk \\(Input/output error\\)",
      unwritten + "\\.`: cannot sync the folder to the disk \\(Input/output error\\)",
      unwritten + "rtl`: cannot sync the folder to the disk \\(Input/output error\\)",
      unwritten + "sub`: cannot sync the folder to the disk \\(Input/output error\\)",
      renamed + fmt::format(fmt::runtime(warning), "rtl"),
      renamed + fmt::format(fmt::runtime(warning), "sub"),
      renamed,
  };
  for (std::size_t at = 0; at < std::size(answers); ++at) {
    SCOPED_TRACE(at + 1);
    const cli::Project project{{"rtl/leaf.sv", "module leaf;\nendmodule\n"},
                               {"sub/top.sv", "module top;\n  leaf u ();\nendmodule\n"}};
    project.write(".git/in", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                             "\n" +
                                 rename + "\n");
    const cli::Outcome outcome = project.run(traced(fmt::format("-e inject=fsync:error=EIO:when={}", at + 1)) +
                                             "'" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const json::Json result = second_result(outcome.out);
    ASSERT_TRUE(result.is_object()) << outcome.out;
    EXPECT_THAT(result["content"][0]["text"].get<std::string>(), MatchesRegex(answers[at]));
    const bool done = at + 1 > 6;
    EXPECT_EQ(project.read("rtl/leaf.sv"), done ? "module cell;\nendmodule\n" : "module leaf;\nendmodule\n");
    EXPECT_EQ(project.read("sub/top.sv"),
              done ? "module top;\n  cell u ();\nendmodule\n" : "module top;\n  leaf u ();\nendmodule\n");
    EXPECT_THAT(leftovers(project), testing::IsEmpty());
  }
}

// A writer in place killed before its exchange leaves its staged text, `.a.sv.{pid}.{n}-{hash}-{hash}-{file}
// .tarvex-tmp`, whole or cut short as it was written: the next write in that folder, of any file by either command,
// removes it and names it, and the one after has nothing to say.
TEST(Injected, TheNextWriteInAFolderRemovesTheTextAKilledWriterStaged) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const std::string untidy = "module {};\n\twire  a;\nendmodule\n";
  const std::string staged_text = "\\.a\\.sv\\.[0-9]+\\.[0-9]+-[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}\\.tarvex-tmp";
  struct Case {
    std::string next;  // the write after the kill
    std::string file;  // that it writes
  };
  const Case cases[] = {
      {"tarvex --no-cache a.sv", "a.sv"},
      {"tarvex --no-cache b.sv", "b.sv"},
      {"tarvex check --fix --select no-tabs b.sv", "b.sv"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.next);
    const cli::Project project{{"a.sv", fmt::format(fmt::runtime(untidy), "a")},
                               {"b.sv", fmt::format(fmt::runtime(untidy), "b")}};
    const cli::Outcome killed =
        project.run(traced("-e trace=renameat2 -e inject=renameat2:signal=KILL:when=1") + "tarvex --no-cache a.sv");
    ASSERT_NE(killed.code, 0);
    // And the lock file, which the next writer takes and removes.
    const std::vector<std::string> left = leftovers(project);
    ASSERT_THAT(left, testing::ElementsAre(MatchesRegex(staged_text), ".tarvex-write.lock"));
    const cli::Outcome next = project.run(test.next);
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_THAT(next.err, HasSubstr("warning: removed " + project.absolute(left.front()) +
                                    ", the new text of an earlier write that ended before its replacement\n"));
    EXPECT_THAT(leftovers(project), testing::IsEmpty());
    EXPECT_THAT(project.read(test.file), testing::Not(HasSubstr("\t")));
    EXPECT_THAT(project.run(test.next).err, testing::Not(HasSubstr("warning")));
  }

  const cli::Project project{{"a.sv", fmt::format(fmt::runtime(untidy), "a")},
                             {"b.sv", fmt::format(fmt::runtime(untidy), "b")}};
  {
    const Environment tracing = logged(project.absolute(".a.sv."), project.absolute(".git/log"));
    ASSERT_EQ(project.run("'" KILL_AT "' '" TARVEX_BIN_DIR "/tarvex' --no-cache a.sv").code, 0);
  }
  const std::string log = project.read(".git/log");
  const long write = std::count(log.begin(), log.begin() + log.find("\nwrite "), '\n') + 2;
  project.write("a.sv", fmt::format(fmt::runtime(untidy), "a"));
  {
    const Environment tracing = killed_at(write, project.absolute(".a.sv."), true);
    ASSERT_NE(project.run("'" KILL_AT "' '" TARVEX_BIN_DIR "/tarvex' --no-cache a.sv").code, 0);
  }
  const std::vector<std::string> torn = leftovers(project);
  ASSERT_THAT(torn, testing::ElementsAre(MatchesRegex(staged_text), ".tarvex-write.lock"));
  const cli::Outcome next = project.run("tarvex --no-cache a.sv");
  ASSERT_EQ(next.code, 0) << next.err;
  EXPECT_THAT(next.err, HasSubstr("warning: removed " + project.absolute(torn.front()) +
                                  ", the new text of an earlier write that ended before its replacement\n"));
  EXPECT_THAT(leftovers(project), testing::IsEmpty());
}

// A lock file that a writer made and then could not lock is removed, and the refusal names it: the command line in
// place and with its fixes, and the agent's format.
TEST(Injected, ALockThatCannotBeTakenIsNamedAndRemoved) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const std::string old = "module m;\n\twire  a;\nendmodule\n";
  const std::string format = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                             "\n"
                             R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"format","arguments":)"
                             R"({"files":"m.sv"}}})"
                             "\n";
  for (const std::string command :
       {"tarvex --no-cache m.sv", "tarvex check --fix --select no-tabs m.sv", "'" TARVEX_MCP "' --root . <.git/in"}) {
    SCOPED_TRACE(command);
    const cli::Project project{{"m.sv", old}, {".git/in", format}};
    const std::string directory = std::filesystem::canonical(project.absolute("")).string();
    const cli::Outcome outcome = project.run(traced("-e inject=flock:error=EIO:when=1") + command);
    EXPECT_THAT(outcome.out + outcome.err, HasSubstr("cannot lock " + directory + " for the write: " + directory +
                                                     "/.tarvex-write.lock: Input/output error; it was removed"));
    EXPECT_EQ(project.read("m.sv"), old);
    EXPECT_THAT(leftovers(project), testing::IsEmpty());
  }
}

// A file whose look fails for another reason than that it is missing is not said to be missing.
TEST(Injected, AFileThatCannotBeLookedAtIsToldWhy) {
  if (!injection_allowed()) GTEST_SKIP() << "system calls cannot be injected with faults here";
  const cli::Project project{{"a.sv", "module a;\nendmodule\n"}};
  const std::string file = project.absolute("a.sv");
  const std::string looks = "stat,lstat,newfstatat,statx";
  const std::string failing_looks =
      traced("-P '" + file + "' -e trace=" + looks + " -e inject=" + looks + ":error=EIO");
  for (const std::string command : {"tarvex --check ", "tarvex check "}) {
    EXPECT_THAT(project.run(failing_looks + command + "'" + file + "'"),
                cli::Exits(2, "", "error: " + file + ": Input/output error\n"))
        << command;
  }
  project.write(
      ".git/in",
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"outline","arguments":{"file":"a.sv"}}})"
      "\n");
  const cli::Outcome agent =
      project.run(failing_looks + "'" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in");
  EXPECT_THAT(agent.out, HasSubstr(R"({"content":[{"text":"cannot read `a.sv`: Input/output error.","type":"text"}],)"
                                   R"("isError":true})"));
}

}  // namespace
}  // namespace faults
