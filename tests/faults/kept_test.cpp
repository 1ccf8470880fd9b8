// What a replacement keeps of the file it replaces. Every writer gives the new file every extended attribute of the
// old one, its access list among them, or refuses the write; and it refuses a file of more than one name, whose
// names a replacement would part.
#include <cstdlib>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "json/json.hpp"
#include "tests/cli/shell.hpp"
#include "tests/faults/faults.hpp"

namespace faults {
namespace {

using testing::ContainsRegex;

bool has_attribute_tools() { return std::system("command -v setfacl getfacl setfattr getfattr >/dev/null") == 0; }

bool injection_allowed() {
  const int status = std::system("strace -qq -o /dev/null -e inject=getppid:error=EIO /bin/true 2>/dev/null");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string Untidy = "module m;\n\twire   x;\nendmodule\n";

// A writer of `m.sv`: a command line, or else a call of one of the agent's tools.
struct Writer {
  std::string command;
  std::string tool;
  json::Json arguments;
};

const Writer Writers[] = {
    {.command = "tarvex --no-cache m.sv"},
    {.command = "tarvex check --fix --select no-tabs m.sv"},
    {.tool = "format", .arguments = {{"files", "m.sv"}}},
    {.tool = "rename", .arguments = {{"name", "m"}, {"new_name", "n"}}},
    {.tool = "port", .arguments = {{"module", "m"}, {"add", "input logic en"}}},
    {.tool = "edit_item", .arguments = {{"file", "m.sv"}, {"op", "insert_after"}, {"item", "x"}, {"text", "wire y;"}}},
};

struct Said {
  bool failed;
  std::string text;  // of the command line's errors, or of the agent's answer
};

// Runs the writer in the project, after `before` on the same command line (a tracer).
Said run(const cli::Project& project, const Writer& writer, const std::string& before) {
  if (!writer.command.empty()) {
    const cli::Outcome outcome = project.run(before + writer.command);
    return {outcome.code != 0, outcome.err};
  }
  const json::Json call = {{"jsonrpc", "2.0"},
                           {"id", 2},
                           {"method", "tools/call"},
                           {"params", {{"name", writer.tool}, {"arguments", writer.arguments}}}};
  project.write(".git/in", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                           "\n" +
                               json::write(call) + "\n");
  const cli::Outcome outcome =
      project.run(before + "'" TARVEX_MCP "' --root '" + project.absolute("") + "' <.git/in 2>/dev/null");
  const json::Json result = second_result(outcome.out);
  if (outcome.code != 0 || !result.is_object()) return {true, outcome.out + outcome.err};
  return {result["isError"].get<bool>(), result["content"][0]["text"].get<std::string>()};
}

// What the system keeps of `m.sv` beside its bytes: its permissions, its names, its access list and every other
// attribute.
std::string attributes(const cli::Project& project) {
  struct stat status{};
  EXPECT_EQ(stat(project.absolute("m.sv").c_str(), &status), 0);
  const cli::Outcome listed = project.run("getfacl -p m.sv && getfattr -d -m - m.sv");
  EXPECT_EQ(listed.code, 0) << listed.err;
  return fmt::format("{:o}, {} links\n{}", status.st_mode & 07777, status.st_nlink, listed.out);
}

std::vector<std::string> temporaries(const cli::Project& project) {
  std::vector<std::string> found;
  for (const std::string& name : project.names()) {
    if (is_leftover(name)) found.push_back(name);
  }
  return found;
}

// The files of the folder but what the commands hold in `.git/`.
Files sources_of(const cli::Project& project) {
  Files files = files_of(project);
  std::erase_if(files, [](const auto& entry) { return entry.first.starts_with(".git/"); });
  return files;
}

// Each writer writes a file whose access list gives another user the right to write it, and whose folder would give
// a new file an access list of its own, with all it had, and the group's bits still the list's mask. It refuses, with
// nothing changed, a file with an attribute it cannot set on the new file, and one with a second name.
TEST(Kept, EveryWriterKeepsWhatTheFileHadOrRefuses) {
  if (!has_attribute_tools()) GTEST_SKIP() << "needs the acl and attr tools";
  struct Case {
    std::string name;
    std::string set_up;   // a command line run in the folder that holds `m.sv`
    std::string traced;   // injected faults, with the tracer
    std::string refusal;  // a regular expression for the error, none when the file is written
  };
  const Case cases[] = {
      {"an access list and a user's attribute",
       "chmod 640 m.sv && setfacl -m u:nobody:rw m.sv && setfattr -n user.origin -v vendor m.sv", "", ""},
      {"a folder whose default access list the file lacks", "chmod 640 m.sv && setfacl -d -m u:nobody:rw .", "", ""},
      {"an attribute the new file cannot be given", "setfattr -n user.origin -v vendor m.sv",
       "-e inject=fsetxattr:error=EOPNOTSUPP",
       "m\\.sv cannot be replaced with its extended attributes kept \\(user\\.origin: Operation not supported\\)"},
      {"a second name", "ln m.sv m.link", "", "m\\.sv has 2 hard links, which a replacement would split"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (!test.traced.empty() && !injection_allowed()) continue;
    for (const Writer& writer : Writers) {
      SCOPED_TRACE(writer.command + writer.tool);
      const cli::Project project;
      project.write("m.sv", Untidy);
      const cli::Outcome set_up = project.run(test.set_up);
      ASSERT_EQ(set_up.code, 0) << set_up.err;
      const Files before = sources_of(project);
      const std::string kept = attributes(project);
      const std::string tracer = test.traced.empty() ? std::string()
                                                     : fmt::format("ASAN_OPTIONS='{}' strace -f -qq -o /dev/null {} ",
                                                                   untraced_leak_check(), test.traced);
      const Said said = run(project, writer, tracer);
      EXPECT_EQ(said.failed, !test.refusal.empty()) << said.text;
      if (test.refusal.empty()) {
        EXPECT_NE(project.read("m.sv"), Untidy);
      } else {
        EXPECT_THAT(said.text, ContainsRegex(test.refusal));
        EXPECT_EQ(sources_of(project), before);
      }
      EXPECT_EQ(attributes(project), kept);
      EXPECT_THAT(temporaries(project), testing::IsEmpty());
    }
  }
}

}  // namespace
}  // namespace faults
