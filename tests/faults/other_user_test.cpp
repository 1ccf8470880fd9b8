// Writes by a user in a folder of their own that holds files of another user. The system decides who may write a
// file, and a file that is replaced keeps its owner and its permissions, or is not replaced.
#include <cstdlib>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "json/json.hpp"
#include "tests/cli/shell.hpp"
#include "tests/faults/faults.hpp"

namespace faults {
namespace {

// The user the programs run as, and their group: nobody's.
constexpr uid_t User = 65534;
constexpr gid_t Group = 65534;

const std::string AsUser = fmt::format("setpriv --reuid={} --regid={} --clear-groups ", User, Group);

bool can_switch_user() { return geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") == 0; }

const std::string Untidy = "module {};\n\twire   x;\nendmodule\n";

struct Owned {
  uid_t owner;
  gid_t group;
  mode_t permissions;

  friend bool operator==(const Owned&, const Owned&) = default;
  friend void PrintTo(const Owned& owned, std::ostream* stream) {
    *stream << owned.owner << ":" << owned.group << " " << std::oct << owned.permissions;
  }
};

Owned owned(const cli::Project& project, const std::string& path) {
  struct stat status{};
  EXPECT_EQ(stat(project.absolute(path).c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// The user's folder: `theirs.sv` is root's and only root may write it, `shared.sv` is root's and the user's group
// may write it, `mine.sv` is the user's own.
void set_up(const cli::Project& project) {
  const std::pair<const char*, Owned> files[] = {
      {"theirs.sv", {0, 0, 0644}}, {"shared.sv", {0, Group, 0664}}, {"mine.sv", {User, Group, 0640}}};
  ASSERT_EQ(chown(project.absolute("").c_str(), User, Group), 0);
  for (const auto& [name, access] : files) {
    const std::string path = project.absolute(name);
    project.write(name, fmt::format(fmt::runtime(Untidy), std::string(name).substr(0, std::string(name).find('.'))));
    ASSERT_EQ(chown(path.c_str(), access.owner, access.group), 0);
    ASSERT_EQ(chmod(path.c_str(), access.permissions), 0);
  }
}

std::vector<std::string> temporaries(const cli::Project& project) {
  std::vector<std::string> found;
  for (const std::string& name : project.names()) {
    if (name.ends_with(".tarvex-tmp") || name.starts_with(".tarvex-write.")) found.push_back(name);
  }
  return found;
}

// The files of the folder but what the commands hold in `.git/`.
Files sources_of(const cli::Project& project) {
  Files files = files_of(project);
  std::erase_if(files, [](const auto& entry) { return entry.first.starts_with(".git/"); });
  return files;
}

// Before anything is written, the command line refuses the file the user may not write, as the system would, and
// one whose owner a replacement could not keep; the user's own file is written and keeps what it had.
TEST(OtherUser, TheCommandLineWritesOnlyWhatTheUserMayAndKeepsItsOwner) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const std::string mine = "module mine;\n  wire x;\nendmodule\n";
  struct Case {
    std::string command;
    std::string file;
    int code;
    std::string said;  // a regular expression
    std::string text;  // afterwards
  };
  const Case cases[] = {
      {"tarvex --no-cache theirs.sv", "theirs.sv", 2,
       "error: theirs.sv: /.*/theirs.sv is read-only\n1 file failed to format\n",
       fmt::format(fmt::runtime(Untidy), "theirs")},
      {"tarvex check --fix --select no-tabs theirs.sv", "theirs.sv", 2,
       "error: theirs.sv: the fixes could not be written: /.*/theirs.sv is read-only\n.*",
       fmt::format(fmt::runtime(Untidy), "theirs")},
      {"tarvex --no-cache shared.sv", "shared.sv", 2,
       "error: shared.sv: /.*/shared.sv cannot be replaced with its owner and permissions kept\n"
       "1 file failed to format\n",
       fmt::format(fmt::runtime(Untidy), "shared")},
      {"tarvex --no-cache mine.sv", "mine.sv", 0, "1 file reformatted\n", mine},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    const cli::Project project;
    set_up(project);
    const Owned before = owned(project, test.file);
    const cli::Outcome outcome = project.run(AsUser + test.command);
    EXPECT_EQ(outcome.code, test.code) << outcome.err;
    EXPECT_THAT(outcome.err, testing::MatchesRegex(test.said));
    EXPECT_EQ(project.read(test.file), test.text);
    EXPECT_EQ(owned(project, test.file), before);
    EXPECT_THAT(temporaries(project), testing::IsEmpty());
  }
}

// A CI job must not pass on files it never read: a folder of the walk that the user may not read fails the run as a
// file would, in both modes and in their JSON, naming the folder. A link that leads nowhere is only a warning.
TEST(OtherUser, AFolderTheUserMayNotReadFailsTheRun) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const cli::Project project{{"p/a.sv", "module a;\nendmodule\n"}, {"p/locked/b.sv", "module b;\nendmodule\n"}};
  project.link("p/gone.sv", "nowhere.sv");
  ASSERT_EQ(chmod(project.absolute("p/locked").c_str(), 0), 0);
  const std::string broken = "warning: p/gone.sv: broken symbolic link\n";
  const std::string why = "cannot read the folder: Permission denied";
  struct Case {
    std::string command;
    std::string out;  // a part of it
    std::string err;  // a regular expression
  };
  const Case cases[] = {
      {"tarvex check p", "", broken + "error: p/locked: " + why + "\n1 file could not be checked\n"},
      {"tarvex check --output-format json p",
       R"([{"filename":"p/locked","rule":"read-error","severity":"error","message":")" + why + "\"", broken + ".*"},
      {"tarvex --check --no-cache p", "", broken + "error: p/locked: " + why + "\n.*, 1 file failed to format\n"},
      {"tarvex --check --no-cache --output-format json p",
       R"({"filename":"p/locked","status":"error","cached":false,"error":{"category":"io-error","line":null,)"
       R"("column":null,"message":")" +
           why + "\"}}]}",
       broken + ".*"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    const cli::Outcome outcome = project.run(AsUser + test.command);
    EXPECT_EQ(outcome.code, 2) << outcome.err;
    EXPECT_THAT(outcome.out, testing::HasSubstr(test.out));
    EXPECT_THAT(outcome.err, testing::MatchesRegex(test.err));
  }
  ASSERT_EQ(chmod(project.absolute("p/locked").c_str(), 0755), 0);
  for (const std::string command : {"tarvex check p", "tarvex --check --no-cache p"}) {
    const cli::Outcome outcome = project.run(AsUser + command);
    EXPECT_EQ(outcome.code, 0) << command << "\n" << outcome.err;
    EXPECT_THAT(outcome.err, testing::StartsWith(broken)) << command;
  }
}

// The agent refuses the same files with its own words, and writes none of an edit that would change one.
TEST(OtherUser, TheAgentRefusesAFileTheUserMayNotWrite) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const auto call = [](const std::string& tool, const json::Json& arguments) {
    return json::write({{"jsonrpc", "2.0"},
                        {"id", 2},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", arguments}}}});
  };
  struct Case {
    std::string call;
    std::string answer;  // a regular expression
  };
  const Case cases[] = {
      {call("format", {{"files", "theirs.sv"}}), "`theirs.sv` is read-only; nothing written."},
      {call("rename", {{"name", "mine"}, {"new_name", "ours"}}), "`theirs.sv` is read-only; nothing written."},
      {call("port", {{"module", "theirs"}, {"add", "input logic en"}}), "`theirs.sv` is read-only; nothing written."},
      {call("edit_item", {{"file", "theirs.sv"}, {"op", "insert_after"}, {"item", "u"}, {"text", "wire y;"}}),
       "`theirs.sv` is read-only; nothing written."},
      {call("format", {{"files", "shared.sv"}}),
       "written 0 of 1: nothing; failed on `shared.sv`: /.*/shared.sv cannot be replaced with its owner and "
       "permissions kept"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.call);
    const cli::Project project;
    set_up(project);
    // `theirs` uses the user's module, so that renaming it edits both files.
    project.write("theirs.sv", "module theirs;\n\tmine   u ();\nendmodule\n");
    const Files before = sources_of(project);
    project.write(".git/in", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                             "\n" +
                                 test.call + "\n");
    const cli::Outcome outcome =
        project.run(AsUser + "'" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in 2>/dev/null");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const json::Json result = second_result(outcome.out);
    ASSERT_TRUE(result.is_object()) << outcome.out;
    EXPECT_TRUE(result["isError"].get<bool>()) << outcome.out;
    EXPECT_THAT(result["content"][0]["text"].get<std::string>(), testing::MatchesRegex(test.answer));
    EXPECT_EQ(sources_of(project), before);
    EXPECT_EQ(owned(project, "theirs.sv"), (Owned{0, 0, 0644}));
    EXPECT_EQ(owned(project, "shared.sv"), (Owned{0, Group, 0664}));
    EXPECT_THAT(temporaries(project), testing::IsEmpty());
  }
}

// A user who owns a file but is not in its group cannot hand a new file to that group: every writer refuses it,
// as for another user's file, where a replacement would take the group's members' rights away and give them to the
// folder's group. The user and the groups are the test's own numbers, which no account on the machine has.
TEST(OtherUser, AFileWhoseGroupCannotBeKeptIsRefused) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  constexpr gid_t Folder = 64101;  // the user's group, and the folder's
  constexpr gid_t Other = 64102;   // the file's, which the user is not in
  const std::string as_member = fmt::format("setpriv --reuid={} --regid={} --groups={} ", User, Folder, Folder);
  const std::string format = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                             "\n"
                             R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"format","arguments":)"
                             R"({"files":"m.sv"}}})"
                             "\n";
  struct Case {
    std::string command;
    int code;
    std::string said;  // a regular expression, in what it printed
  };
  const Case cases[] = {
      {"tarvex --no-cache m.sv", 2,
       "error: m.sv: /.*/m.sv cannot be replaced with its owner and permissions kept\n1 file failed to format\n"},
      {"tarvex check --fix --select no-tabs m.sv", 2,
       "(.|\n)*the fixes could not be written: /.*/m.sv cannot be replaced with its owner and permissions kept(.|\n)*"},
      {"'" TARVEX_MCP "' --root . <.git/in 2>/dev/null", 0,
       "(.|\n)*written 0 of 1: nothing; failed on `m.sv`: /.*/m.sv cannot be replaced with its owner and permissions "
       "kept(.|\n)*"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    const cli::Project project{{".git/in", format}};
    ASSERT_EQ(chown(project.absolute("").c_str(), 0, Folder), 0);
    ASSERT_EQ(chmod(project.absolute("").c_str(), 0775), 0);
    project.write("m.sv", fmt::format(fmt::runtime(Untidy), "m"));
    ASSERT_EQ(chown(project.absolute("m.sv").c_str(), User, Other), 0);
    ASSERT_EQ(chmod(project.absolute("m.sv").c_str(), 0664), 0);
    const cli::Outcome outcome = project.run(as_member + test.command);
    EXPECT_EQ(outcome.code, test.code) << outcome.err;
    EXPECT_THAT(outcome.out + outcome.err, testing::MatchesRegex(test.said));
    EXPECT_EQ(project.read("m.sv"), fmt::format(fmt::runtime(Untidy), "m"));
    EXPECT_EQ(owned(project, "m.sv"), (Owned{User, Other, 0664}));
    EXPECT_THAT(temporaries(project), testing::IsEmpty());
  }
}

}  // namespace
}  // namespace faults
