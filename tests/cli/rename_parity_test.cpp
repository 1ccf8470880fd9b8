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

using testing::ElementsAre;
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
    "included text.",
    "cls.svh:2: `t` is used in a file `q.sv` includes and was left unchanged; tarvex does not rename inside included "
    "text.",
    "inc.svh:1: `t` is used in a file `m.sv` includes and was left unchanged; tarvex does not rename inside included "
    "text.",
    "ce.sv:5: `t` is spelled in ce.sv, which tarvex could not read, and was left unchanged.",
    "e.sv:3: `t` is spelled in e.sv, which tarvex could not read, and was left unchanged.",
    "h.sv:4: `t` is spelled in h.sv, which tarvex could not read, and was left unchanged.",
};

struct Renamed {
  std::map<std::string, int> edits;  // by file
  std::vector<std::string> warnings;
  std::vector<std::string> shown;  // the editor's messages to the user
  std::string refused;             // the editor's error, when it renamed nothing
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
  if (answer.contains("error")) {
    renamed.refused = answer["error"]["message"];
  } else {
    for (const auto& [file, edits] : answer["result"]["changes"].items()) {
      renamed.edits[file.substr(root.size())] = static_cast<int>(edits.size());
    }
  }
  renamed.shown = client.shown();
  for (const std::string& text : client.logged(2)) {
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

// A rename both programs make: the files the editor's edit changes, the agent's first line, and the warnings both
// give, in their order.
struct ParityCase {
  std::string_view name;
  std::vector<std::pair<std::string, std::string>> files;
  Request request;
  std::map<std::string, int> edits;
  std::string said;
  std::vector<std::string> left;
};

void expect_alike(const ParityCase& c) {
  SCOPED_TRACE(c.name);
  const Project project;
  for (const auto& [path, text] : c.files) project.write(path, text);
  const Renamed editor = editor_rename(project, c.request);
  EXPECT_EQ(editor.edits, c.edits);
  EXPECT_THAT(editor.warnings, ElementsAreArray(c.left));

  std::string said;
  const Renamed agent = agent_rename(project, c.request, said);
  EXPECT_EQ(said, c.said);
  EXPECT_THAT(agent.warnings, ElementsAreArray(c.left));
}

TEST(RenameParity, BothProgramsTellOfUsesInIncludedAndUnreadText) {
  const Project project = included_design();
  const Request request{.file = "pkg.sv", .line = 1, .character = 22, .name = "t", .to = "u"};
  const Renamed editor = editor_rename(project, request);
  EXPECT_EQ(editor.edits, (std::map<std::string, int>{{"pkg.sv", 1}, {"use.sv", 1}}));
  EXPECT_THAT(editor.warnings, ElementsAreArray(Left));
  // The one message shown says how much the log holds, for an editor that keeps its log where the user never looks.
  EXPECT_THAT(editor.shown, ElementsAre("tarvex: " + Left.front() +
                                        " (and 5 more warnings; in all, uses were left unchanged on 6 lines of 6 "
                                        "files)"));

  std::string said;
  const Renamed agent = agent_rename(project, request, said);
  EXPECT_EQ(said, "renamed 2 sites in 2 files");
  EXPECT_EQ(project.read("use.sv"), "module use_it;\n  p::u a;\nendmodule\n");
  EXPECT_THAT(agent.warnings, ElementsAreArray(Left));
}

// Where a use stands decides what both programs say of it: among the files a package includes, after a construct
// the parser could not read, or both. A file a warning names is named once, with the reason that holds there.
TEST(RenameParity, BothProgramsTellOfEachFileOnceAndAlike) {
  const std::string leaf = "module leaf (input logic a);\nendmodule\n";
  const ParityCase cases[] = {
      // A class typedef whose file a package includes through another file, and a class file that the same
      // package includes through a third, with a use of a name its base class declares: both programs place the
      // class file among those around the declaring file, as the include chains of the whole project show them.
      {"a file included beside the declaring one",
       {{"top_pkg.sv", "package top;\n  `include \"agg.svh\"\n  `include \"agg2.svh\"\nendpackage\n"},
        {"agg.svh", "`include \"d.svh\"\n"},
        {"agg2.svh", "`include \"cls.svh\"\n"},
        {"d.svh", "class d;\n  typedef d this_type;\nendclass\n"},
        {"cls.svh", "class k extends base_k;\n  function void f(this_type w);\n  endfunction\nendclass\n"}},
       {.file = "d.svh", .line = 1, .character = 12, .name = "this_type", .to = "that_type"},
       {{"d.svh", 1}},
       "renamed 1 site in 1 file",
       {"cls.svh:2: `this_type` is used in a file that includes `d.svh` or is included with it and was left "
        "unchanged; tarvex does not rename inside included text."}},
      // The uses in a class that derives from another the same package includes are the package's own.
      {"a package's type in the classes it includes",
       {{"pkg.sv", "package p;\n  typedef enum {A, B} e_t;\n  `include \"c.svh\"\n  `include \"d.svh\"\nendpackage\n"},
        {"c.svh", "class c;\n  e_t x;\nendclass\n"},
        {"d.svh", "class d extends c;\n  e_t y;\n  function void f();\n    e_t z;\n  endfunction\nendclass\n"}},
       {.file = "pkg.sv", .line = 1, .character = 22, .name = "e_t", .to = "kind_t"},
       {{"pkg.sv", 1}},
       "renamed 1 site in 1 file",
       {"c.svh:2: `e_t` is used in a file `pkg.sv` includes and was left unchanged; tarvex does not rename inside "
        "included text.",
        "d.svh:2,4: `e_t` is used in a file `pkg.sv` includes and was left unchanged; tarvex does not rename inside "
        "included text."}},
      {"an included file that does not parse",
       {{"pkg.sv", "package p;\n  typedef logic [3:0] t;\n  `include \"k.svh\"\nendpackage\n"},
        {"k.svh", "class k;\n  t a;\n  for (int i = 0; i < 2; i++) begin end\n  t b;\nendclass\n"}},
       {.file = "pkg.sv", .line = 1, .character = 22, .name = "t", .to = "u"},
       {{"pkg.sv", 1}},
       "renamed 1 site in 1 file",
       {"k.svh:2,4: `t` is spelled in a file `pkg.sv` includes, which tarvex could not read, and was left "
        "unchanged."}},
      // Two designs side by side, each a package with a list of files that a sequence of the same name completes:
      // the sequence of each is included by its own list.
      {"like-named files of two designs",
       {{"a/pkg.sv", "package pa;\n  typedef logic [3:0] t;\n  `include \"list.svh\"\nendpackage\n"},
        {"a/list.svh", "`include \"seq.svh\"\n"},
        {"a/seq.svh", "class sa;\n  t x;\nendclass\n"},
        {"b/pkg.sv", "package pb;\n  `include \"list.svh\"\nendpackage\n"},
        {"b/list.svh", "`include \"seq.svh\"\n"},
        {"b/seq.svh", "class sb;\n  t y;\nendclass\n"}},
       {.file = "a/pkg.sv", .line = 1, .character = 22, .name = "t", .to = "u"},
       {{"a/pkg.sv", 1}},
       "renamed 1 site in 1 file",
       {"a/seq.svh:2: `t` is used in a file `a/pkg.sv` includes and was left unchanged; tarvex does not rename "
        "inside included text.",
        "b/seq.svh:2: `t` is used in a file `b/list.svh` includes and was left unchanged; tarvex does not rename "
        "inside included text."}},
      // A `;` left out after an instance's connections: the statement runs on into the next one, and the parser
      // skips both.
      {"an instance whose `;` is missing",
       {{"leaf.sv", leaf},
        {"top.sv", "module top;\n  logic a;\n  leaf u_leaf (.a(a))\n  leaf u_leaf2 (.a(a));\nendmodule\n"}},
       {.file = "leaf.sv", .line = 0, .character = 7, .name = "leaf", .to = "leaf2"},
       {{"leaf.sv", 1}},
       "renamed 1 site in 1 file",
       {"top.sv:3,4: `leaf` is spelled in top.sv, which tarvex could not read, and was left unchanged."}},
      // A signal of one module used in a macro's arguments, in a file that shares the macro with another module
      // whose own signal of that name the macro is given too: only the renamed module's use can mean the signal.
      {"a macro's arguments in two modules",
       {{"defs.svh", "`define CHK(x) initial assert (x !== 1'bx);\n"},
        {"a.sv", "`include \"defs.svh\"\nmodule a;\n  logic s;\n  `CHK(s)\nendmodule\n"},
        {"b.sv", "`include \"defs.svh\"\nmodule b;\n  logic s;\n  `CHK(s)\nendmodule\n"}},
       {.file = "a.sv", .line = 2, .character = 8, .name = "s", .to = "t"},
       {{"a.sv", 1}},
       "renamed 1 site in 1 file",
       {"`s` appears in the arguments of the macro invocation `CHK` at a.sv:4 and was left unchanged; a macro "
        "invocation is one opaque token to tarvex, which does not expand macros."}},
      // The macro defined where neither module includes it, a header of other things that the renamed signal's
      // module includes, and a third module that only hands its own `s` on.
      {"a macro's arguments where the macro is defined elsewhere",
       {{"defs.svh", "`define CHK(x) initial assert (x !== 1'bx);\n"},
        {"width.svh", "localparam int W = 1;\n"},
        {"a.sv", "module a;\n  `include \"width.svh\"\n  logic s;\n  `CHK(s)\nendmodule\n"},
        {"b.sv", "module b;\n  logic s;\n  `CHK(s)\nendmodule\n"},
        {"c.sv", "module c(input logic s);\n  `CHK(s)\nendmodule\n"}},
       {.file = "a.sv", .line = 2, .character = 8, .name = "s", .to = "t"},
       {{"a.sv", 1}},
       "renamed 1 site in 1 file",
       {"`s` appears in the arguments of the macro invocation `CHK` at a.sv:4 and was left unchanged; a macro "
        "invocation is one opaque token to tarvex, which does not expand macros."}},
      {"a declaration whose `;` is missing",
       {{"leaf.sv", leaf}, {"top.sv", "module top;\n  logic a\n  leaf u_leaf (.a(a));\nendmodule\n"}},
       {.file = "leaf.sv", .line = 0, .character = 7, .name = "leaf", .to = "leaf2"},
       {{"leaf.sv", 1}},
       "renamed 1 site in 1 file",
       {"top.sv:3: `leaf` is spelled in top.sv, which tarvex could not read, and was left unchanged."}},
  };
  for (const ParityCase& c : cases) expect_alike(c);
}

// A name inside a module that a bench copy declares again is refused by both programs in the same words, which name
// both files, so that the user can tell which to leave out.
TEST(RenameParity, BothProgramsRefuseANameTwoFilesDeclareNamingBoth) {
  const Project project{{"rtl/twin.sv", "module twin;\n  wire w;\nendmodule\n"},
                        {"tb/twin.sv", "module twin;\nendmodule\n"}};
  const Request request{.file = "rtl/twin.sv", .line = 1, .character = 7, .name = "w", .to = "v"};
  const std::string refusal =
      "`twin` is declared in more than one indexed file (rtl/twin.sv, tb/twin.sv); tarvex will not guess which "
      "declaration this rename means.";
  EXPECT_EQ(editor_rename(project, request).refused, "tarvex: " + refusal);
  std::string said;
  agent_rename(project, request, said);
  EXPECT_EQ(said, refusal);
}

// A module renamed onto the name another module has would leave the project two of that name, whether or not
// anything instantiates it yet: both programs refuse in the same words, naming the file that has the name.
TEST(RenameParity, BothProgramsRefuseAModuleRenamedOntoAnothersName) {
  const std::string refusal =
      "`beta` is already declared in beta.sv, and renaming `alpha` to it would leave two design units of that name; "
      "the rename was abandoned.";
  const struct {
    std::string_view name;
    std::vector<std::pair<std::string, std::string>> files;
  } cases[] = {
      {"no instance", {{"alpha.sv", "module alpha;\nendmodule\n"}, {"beta.sv", "module beta;\nendmodule\n"}}},
      {"an instance",
       {{"alpha.sv", "module alpha;\nendmodule\n"},
        {"beta.sv", "module beta;\nendmodule\n"},
        {"top.sv", "module top;\n  alpha u_alpha ();\nendmodule\n"}}},
      {"an interface of the name",
       {{"alpha.sv", "module alpha;\nendmodule\n"}, {"beta.sv", "interface beta;\nendinterface\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Project project;
    for (const auto& [path, text] : c.files) project.write(path, text);
    const Request request{.file = "alpha.sv", .line = 0, .character = 7, .name = "alpha", .to = "beta"};
    const Renamed editor = editor_rename(project, request);
    EXPECT_EQ(editor.refused, "tarvex: " + refusal);
    EXPECT_TRUE(editor.edits.empty());
    std::string said;
    agent_rename(project, request, said);
    EXPECT_EQ(said, refusal);
    EXPECT_EQ(project.read("alpha.sv"), "module alpha;\nendmodule\n");
  }
}

}  // namespace
}  // namespace cli::rename_parity
