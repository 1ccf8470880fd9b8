// The editor and the agent rename a declaration alike: the same files change, and both tell of the same uses they
// had to leave, in text that is pasted into other files and in text the parser could not read.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"

namespace cli::rename_parity {
namespace {

using testing::ElementsAreArray;

// The files a declaration of a package reaches only by being included: into a module that imports the package,
// into a package that does, and into the body of a class. `e.sv`, `ce.sv` and `h.sv` use it after a construct the
// parser cannot read, in a module and in a class: skipped with the construct, or read past the `end` that closed the
// module early.
Project included_design() {
  return Project{
      {"pkg.sv", "package p;\n  typedef logic [3:0] t;\nendpackage\n"},
      {"m.sv", "module m import p::*; ();\n  `include \"inc.svh\"\nendmodule\n"},
      {"inc.svh", "t z;\n"},
      {"q.sv", "package r;\n  import p::*;\n  `include \"cls.svh\"\nendpackage\n"},
      {"cls.svh", "class k;\n  t w;\nendclass\n"},
      {"cls_pkg.sv", "package q;\n  import p::*;\n  class c;\n    `include \"body.svh\"\n  endclass\nendpackage\n"},
      {"body.svh", "task run();\n  t v;\nendtask\n"},
      {"e.sv", "module e import p::*; ();\n  for (int i = 0; i < 2; i++) begin end\n  t y;\nendmodule\n"},
      {"ce.sv",
       "package cp;\n  import p::*;\n  class d;\n    for (int i = 0; i < 2; i++) begin end\n    t x;\n  endclass\n"
       "endpackage\n"},
      {"h.sv", "module h import p::*; ();\n  for (int i = 0; i < 2; i++) begin end\n  ;\n  t y;\nendmodule\n"},
      {"use.sv", "module use_it;\n  p::t a;\nendmodule\n"},
  };
}

const std::vector<std::string> Left = {
    "body.svh:2: `t` is used in a file `cls_pkg.sv` includes and was left unchanged; tarvex does not rename inside "
    "`included text.",
    "cls.svh:2: `t` is used in a file `q.sv` includes and was left unchanged; tarvex does not rename inside `included "
    "text.",
    "inc.svh:1: `t` is used in a file `m.sv` includes and was left unchanged; tarvex does not rename inside `included "
    "text.",
    "ce.sv:5: `t` is spelled in ce.sv, which tarvex could not read, and was left unchanged.",
    "e.sv:3: `t` is spelled in e.sv, which tarvex could not read, and was left unchanged.",
    "h.sv:4: `t` is spelled in h.sv, which tarvex could not read, and was left unchanged.",
};

struct Renamed {
  std::map<std::string, int> edits;  // by file
  std::vector<std::string> warnings;
};

// The rename of the declaration at the 0-based line and column of `file` to `to`.
struct Request {
  std::string file;
  int line = 0, character = 0;
  std::string name, to;
};

Renamed editor_rename(const Project& project, const Request& request) {
  LanguageClient client;
  const std::string root = file_uri(project.absolute(""));
  client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                     {"rootUri", root},
                     {"initializationOptions", {{"storagePath", project.absolute(".git/storage")}}}});
  const std::string uri = file_uri(project.absolute(request.file));
  client.send(did_open(uri, project.read(request.file)));
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
  Json params = position_params(uri, request.line, request.character);
  params["newName"] = request.to;
  client.request(2, "textDocument/rename", params);
  const Json answer = client.response(2);
  Renamed renamed;
  for (const auto& [file, edits] : answer["result"]["changes"].items()) {
    renamed.edits[file.substr(root.size())] = static_cast<int>(edits.size());
  }
  for (const Json& message : client.seen()) {
    if (message.value("method", "") != "window/logMessage" || message["params"]["type"] != 2) continue;
    const std::string text = message["params"]["message"];
    if (text.starts_with("tarvex: ")) renamed.warnings.push_back(text.substr(8));
  }
  client.shut_down();
  return renamed;
}

// The agent's answer, its first line apart, and the files it changed.
Renamed agent_rename(const Project& project, const Request& request, std::string& first_line) {
  const Json initialize = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}};
  const Json call = {{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "tools/call"},
                     {"params",
                      {{"name", "rename"},
                       {"arguments", {{"name", request.name}, {"new_name", request.to}, {"file", request.file}}}}}};
  const Outcome outcome =
      project.run("printf '%s\\n' '" + initialize.dump() + "' '" + call.dump() + "' | tarvex-mcp --root .");
  Renamed renamed;
  std::istringstream replies(outcome.out);
  for (std::string reply; std::getline(replies, reply);) {
    const Json answer = Json::parse(reply);
    if (answer.value("id", 0) != 2) continue;
    std::istringstream lines(answer["result"]["content"][0]["text"].get<std::string>());
    std::getline(lines, first_line);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("warning: ")) renamed.warnings.push_back(line.substr(9));
    }
  }
  return renamed;
}

TEST(RenameParity, BothProgramsTellOfUsesInIncludedAndUnreadText) {
  const Project project = included_design();
  const Request request{.file = "pkg.sv", .line = 1, .character = 22, .name = "t", .to = "u"};
  const Renamed editor = editor_rename(project, request);
  EXPECT_EQ(editor.edits, (std::map<std::string, int>{{"pkg.sv", 1}, {"use.sv", 1}}));
  EXPECT_THAT(editor.warnings, ElementsAreArray(Left));

  std::string said;
  const Renamed agent = agent_rename(project, request, said);
  EXPECT_EQ(said, "renamed 2 sites in 2 files");
  EXPECT_EQ(project.read("use.sv"), "module use_it;\n  p::u a;\nendmodule\n");
  EXPECT_THAT(agent.warnings, ElementsAreArray(Left));
}

// A class typedef whose file a package includes through another file, and a class file that the same package
// includes through a third, with a use of a name its base class declares: both programs place the class file among
// those around the declaring file, as the include chains of the whole project show them.
TEST(RenameParity, BothProgramsPlaceAnIncludedFileAlike) {
  const Project project{
      {"top_pkg.sv", "package top;\n  `include \"agg.svh\"\n  `include \"agg2.svh\"\nendpackage\n"},
      {"agg.svh", "`include \"d.svh\"\n"},
      {"agg2.svh", "`include \"cls.svh\"\n"},
      {"d.svh", "class d;\n  typedef d this_type;\nendclass\n"},
      {"cls.svh", "class k extends base_k;\n  function void f(this_type w);\n  endfunction\nendclass\n"},
  };
  const std::vector<std::string> left = {
      "`this_type` at cls.svh line(s) 2 could not be resolved — nothing in the indexed workspace answers "
      "`base_k::this_type`, so tarvex records no reference there and it was left unchanged.",
      "cls.svh:2: `this_type` is used in a file that includes `d.svh` or is included with it and was left unchanged; "
      "tarvex does not rename inside `included text.",
  };
  const Request request{.file = "d.svh", .line = 1, .character = 12, .name = "this_type", .to = "that_type"};
  const Renamed editor = editor_rename(project, request);
  EXPECT_EQ(editor.edits, (std::map<std::string, int>{{"d.svh", 1}}));
  EXPECT_THAT(editor.warnings, ElementsAreArray(left));

  std::string said;
  const Renamed agent = agent_rename(project, request, said);
  EXPECT_EQ(said, "renamed 1 site in 1 file");
  EXPECT_THAT(agent.warnings, ElementsAreArray(left));
}

}  // namespace
}  // namespace cli::rename_parity
