// Refactorings through the language server: rename, the port actions eager and resolved, the port commands,
// organizing imports and inlining, each edit applied to the project as an editor applies it.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"
#include "tests/support/icarus.hpp"

namespace cli::server_edits {
namespace {

using testing::HasSubstr;

std::string uri_of(const std::string& path) { return "file://" + path; }

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

Json position(int line, int character) { return {{"line", line}, {"character", character}}; }

const std::string Leaf =
    "module leaf(input logic clk, input logic spare, output logic q);\n"
    "  always_ff @(posedge clk) q <= 1'b1;\n"
    "endmodule\n";
const std::string Top =
    "module top(input logic clk, output logic q1, output logic q2);\n"
    "  leaf u1(.clk(clk), .spare(1'b0), .q(q1));\n"
    "  leaf u2(.clk(clk), .spare(1'b0), .q(q2));\n"
    "endmodule\n";
const std::string Pkg =
    "package zeta_pkg;\n  parameter int Z = 1;\nendpackage\n"
    "package alpha_pkg;\n  parameter int A = 2;\nendpackage\n";
const std::string User =
    "module user(output int o);\n"
    "  import zeta_pkg::*;\n"
    "  import alpha_pkg::*;\n"
    "  import zeta_pkg::*;\n"
    "  assign o = A + Z;\n"
    "endmodule\n";

class ServerEdits : public testing::Test {
 protected:
  Project project{{"rtl/leaf.sv", Leaf}, {"rtl/top.sv", Top}, {"rtl/pkg.sv", Pkg}, {"rtl/user.sv", User}};
  LanguageClient client;
  std::map<std::string, int> versions;
  int next_id = 10;

  void start(const Json& capabilities) {
    client.initialize({{"capabilities", capabilities}, {"rootUri", uri_of(project.absolute(""))}});
  }

  std::string uri(const std::string& file) { return uri_of(project.absolute(file)); }

  void open(const std::string& file) {
    versions[uri(file)] = 1;
    client.notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", uri(file)},
                                             {"languageId", "systemverilog"},
                                             {"version", 1},
                                             {"text", read(project.absolute(file))}}}});
  }

  Json ask(const std::string& method, const Json& params) {
    const int id = next_id++;
    client.request(id, method, params);
    return client.response(id);
  }

  // Writes every file of a workspace edit, and tells the server of each open one's new text.
  void apply(const Json& edit) {
    const auto one = [&](const std::string& file_uri, const Json& edits) {
      const std::string path = file_uri.substr(std::string("file://").size());
      const std::string text = applied(read(path), edits);
      project.write(path, text);
      if (const auto open = versions.find(file_uri); open != versions.end()) {
        client.notify("textDocument/didChange", {{"textDocument", {{"uri", file_uri}, {"version", ++open->second}}},
                                                 {"contentChanges", Json::array({{{"text", text}}})}});
      }
    };
    if (edit.contains("changes")) {
      for (const auto& [file_uri, edits] : edit["changes"].items()) one(file_uri, edits);
    }
    if (edit.contains("documentChanges")) {
      for (const Json& change : edit["documentChanges"]) {
        one(change["textDocument"]["uri"].get<std::string>(), change["edits"]);
      }
    }
  }

  Json actions_at(const std::string& file, const Json& at, const Json& only = nullptr) {
    Json context = Json::object();
    if (!only.is_null()) context["only"] = only;
    return ask("textDocument/codeAction", {{"textDocument", {{"uri", uri(file)}}},
                                           {"range", {{"start", at}, {"end", at}}},
                                           {"context", context}})["result"];
  }

  // Whether the command line still reads every file of the project.
  bool parses() {
    for (const char* file : {"rtl/leaf.sv", "rtl/top.sv", "rtl/pkg.sv", "rtl/user.sv"}) {
      if (project.run(std::string("tarvex --stdout --no-cache ") + file).code != 0) return false;
    }
    return true;
  }

  // Every file's text, to compare two ways of making one change.
  std::map<std::string, std::string> texts() {
    std::map<std::string, std::string> out;
    for (const char* file : {"rtl/leaf.sv", "rtl/top.sv", "rtl/pkg.sv", "rtl/user.sv"}) {
      out[file] = read(project.absolute(file));
    }
    return out;
  }
};

TEST_F(ServerEdits, ARenameChangesEveryFileThatSpellsTheNameAndCarriesVersions) {
  start({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}});
  open("rtl/leaf.sv");

  const Json prepared = ask("textDocument/prepareRename",
                            {{"textDocument", {{"uri", uri("rtl/leaf.sv")}}}, {"position", position(0, 11)}});
  EXPECT_EQ(prepared["result"]["placeholder"], "leaf") << prepared;
  const Json keyword = ask("textDocument/prepareRename",
                           {{"textDocument", {{"uri", uri("rtl/leaf.sv")}}}, {"position", position(1, 4)}});
  EXPECT_EQ(keyword["error"]["code"], -32803);
  EXPECT_EQ(keyword["error"]["message"], "tarvex: there is no symbol to rename at this position.");
  const Json onto_keyword =
      ask("textDocument/rename",
          {{"textDocument", {{"uri", uri("rtl/leaf.sv")}}}, {"position", position(0, 8)}, {"newName", "module"}});
  EXPECT_EQ(onto_keyword["error"]["code"], -32803) << onto_keyword;

  const Json renamed =
      ask("textDocument/rename",
          {{"textDocument", {{"uri", uri("rtl/leaf.sv")}}}, {"position", position(0, 8)}, {"newName", "cell"}});
  ASSERT_TRUE(renamed["result"].contains("documentChanges")) << renamed;
  std::map<std::string, Json> by_uri;
  for (const Json& change : renamed["result"]["documentChanges"]) by_uri[change["textDocument"]["uri"]] = change;
  ASSERT_EQ(by_uri.size(), 2u) << renamed;
  EXPECT_EQ(by_uri[uri("rtl/leaf.sv")]["textDocument"]["version"], 1);
  EXPECT_TRUE(by_uri[uri("rtl/top.sv")]["textDocument"]["version"].is_null());
  apply(renamed["result"]);
  EXPECT_THAT(read(project.absolute("rtl/leaf.sv")), HasSubstr("module cell("));
  EXPECT_THAT(read(project.absolute("rtl/top.sv")), HasSubstr("  cell u1(.clk(clk)"));
  EXPECT_THAT(read(project.absolute("rtl/top.sv")), HasSubstr("  cell u2(.clk(clk)"));
  EXPECT_TRUE(parses());
}

// Which of two modules of one name a caret inside one of them means depends on the file the editor shows, but a
// hierarchical path from elsewhere could mean either; so a name declared inside such a module is refused, by rename
// as by prepareRename, also when no other file spells the name and the rename would read only the open one. An
// instance of the module is refused alike. Each refusal names both files.
TEST(ServerRenames, ANameInsideAModuleTwoFilesDeclareIsRefusedWhereverItIsDeclared) {
  Project project{{"a/twin.sv",
                   "module twin;\n"
                   "  localparam int Top = 1;\n"
                   "  for (genvar k = 0; k < 2; k++) begin : gen_k\n"
                   "    localparam int Idx = k;\n"
                   "    wire [1:0] w = Idx;\n"
                   "  end\n"
                   "  always_comb begin : blk\n"
                   "    int tmp;\n"
                   "    tmp = Top;\n"
                   "  end\n"
                   "endmodule\n"},
                  {"b/twin.sv", "module twin;\n  wire q;\nendmodule\n"},
                  {"c/use.sv", "module use_it;\n  twin u ();\nendmodule\n"}};
  LanguageClient client;
  client.initialize(
      progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);
  for (const char* file : {"a/twin.sv", "c/use.sv"}) {
    client.send(did_open(file_uri(project.absolute(file)), read(project.absolute(file))));
  }
  const std::string refusal =
      "tarvex: `twin` is declared in more than one indexed file (a/twin.sv, b/twin.sv); tarvex will not guess which "
      "declaration this rename means.";
  struct Case {
    const char* what;
    int line, character;
    const char* file = "a/twin.sv";
  };
  int id = 10;
  for (const Case& name :
       {Case{"a module-level parameter", 1, 17}, Case{"a generate block's parameter", 3, 19}, Case{"its use", 4, 20},
        Case{"a named block's variable", 7, 8}, Case{"an instance of the module", 1, 3, "c/use.sv"}}) {
    const std::string uri = file_uri(project.absolute(name.file));
    client.request(id, "textDocument/prepareRename", position_params(uri, name.line, name.character));
    Json prepared = client.response(id++);
    EXPECT_EQ(prepared["error"]["message"], refusal) << name.what << ": " << prepared;
    Json params = position_params(uri, name.line, name.character);
    params["newName"] = "renamed";
    client.request(id, "textDocument/rename", params);
    Json renamed = client.response(id++);
    EXPECT_EQ(renamed["error"]["message"], refusal) << name.what << ": " << renamed;
  }
}

// The answer to renaming the `w` of `m.sv`'s second line to `k`, the file opened first, and the one message the
// rename shows.
struct Renamed {
  Json answer;
  std::string shown;
};

Renamed rename_w_to_k(LanguageClient& client, const Project& project, const std::string& file) {
  const std::string uri = file_uri(project.absolute(file));
  client.send(did_open(uri, read(project.absolute(file))));
  Json params = position_params(uri, 1, 7);
  params["newName"] = "k";
  client.request(2, "textDocument/rename", params);
  Renamed renamed{.answer = client.response(2)};
  if (!renamed.answer.contains("result")) return renamed;
  renamed.shown = client.wait_for([](const Json& m) { return m.value("method", "") == "window/showMessage"; },
                                  "the rename's message")["params"]["message"];
  return renamed;
}

// Many folders of a design hold a file of the same name; a warning names each by its path below the workspace
// folder, so that three of them are not told as one file three times.
TEST(ServerRenames, WarningsNameFilesByTheirPathBelowTheWorkspaceFolder) {
  Project project{{"rtl/m.sv", "module m;\n  wire w;\n  assign w = 1'b0;\nendmodule\n"}};
  for (const std::string folder : {"a", "b", "c"}) {
    project.write(folder + "/fpv/x_assert_fpv.sv", "module x_" + folder + ";\n  wire q = `TOUCH(w);\nendmodule\n");
  }
  LanguageClient client;
  client.initialize(
      progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);
  const Renamed renamed = rename_w_to_k(client, project, "rtl/m.sv");
  ASSERT_TRUE(renamed.answer.contains("result")) << renamed.answer;
  const std::vector<std::string> warnings = client.logged(2);
  const auto told = [](const std::string& file) {
    return "tarvex: `w` also appears inside a macro invocation in " + file +
           ", which this rename did not read; check it by hand — a macro argument cannot be edited.";
  };
  EXPECT_EQ(warnings, (std::vector<std::string>{told("a/fpv/x_assert_fpv.sv"), told("b/fpv/x_assert_fpv.sv"),
                                                told("c/fpv/x_assert_fpv.sv")}));
  // The one message shown counts what the log tells, for an editor that keeps its log out of sight.
  EXPECT_EQ(renamed.shown,
            told("a/fpv/x_assert_fpv.sv") + " (and 2 more warnings; in all, uses were left unchanged in 3 files)");
}

// Two workspace folders may hold the same path: a warning names a file with its folder's name first.
TEST(ServerRenames, WarningsNameTheWorkspaceFolderAmongSeveral) {
  Project project{{"chip_a/rtl/m.sv", "module m;\n  wire w;\n  assign w = 1'b0;\nendmodule\n"},
                  {"chip_b/fpv/x.sv", "module x;\n  wire q = `TOUCH(w);\nendmodule\n"}};
  LanguageClient client;
  Json params =
      progress_client_params(project.absolute("chip_a"), project.absolute("storage"), {{"configuration", true}});
  params["workspaceFolders"] = Json::array({{{"uri", file_uri(project.absolute("chip_a"))}, {"name", "chip_a"}},
                                            {{"uri", file_uri(project.absolute("chip_b"))}, {"name", "chip_b"}}});
  client.initialize(params);
  scan_whole_workspace(client);
  const Renamed renamed = rename_w_to_k(client, project, "chip_a/rtl/m.sv");
  ASSERT_TRUE(renamed.answer.contains("result"));
  EXPECT_EQ(renamed.shown,
            "tarvex: `w` also appears inside a macro invocation in chip_b/fpv/x.sv, which this rename did not read; "
            "check it by hand — a macro argument cannot be edited.");
}

// The eager action, and the deferred one resolved, leave the same project.
TEST_F(ServerEdits, RemovingAPortEagerAndResolvedGivesEqualText) {
  const Json at = position(0, 43);  // on `spare`
  std::map<std::string, std::string> eager_texts;
  {
    LanguageClient& eager = client;
    start(Json::object());
    open("rtl/leaf.sv");
    const Json actions = actions_at("rtl/leaf.sv", at, Json::array({"refactor"}));
    ASSERT_FALSE(actions.empty()) << actions;
    EXPECT_EQ(actions[0]["title"], "tarvex: remove port `spare` (updates 2 instantiations)");
    EXPECT_EQ(actions[0]["kind"], "refactor.rewrite.tarvex.ports");
    ASSERT_TRUE(actions[0].contains("edit"));
    EXPECT_FALSE(actions[0].contains("data"));
    apply(actions[0]["edit"]);
    eager_texts = texts();
    (void)eager;
  }
  EXPECT_THAT(eager_texts["rtl/top.sv"], testing::Not(HasSubstr("spare")));
  EXPECT_THAT(eager_texts["rtl/leaf.sv"], testing::Not(HasSubstr("spare")));

  project.write("rtl/leaf.sv", Leaf);
  project.write("rtl/top.sv", Top);
  LanguageClient resolving;
  resolving.initialize(
      {{"capabilities",
        {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", Json::array({"edit"})}}}}}}}}},
       {"rootUri", uri_of(project.absolute(""))}});
  resolving.notify("textDocument/didOpen",
                   {{"textDocument",
                     {{"uri", uri("rtl/leaf.sv")}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Leaf}}}});
  resolving.request(1, "textDocument/codeAction",
                    {{"textDocument", {{"uri", uri("rtl/leaf.sv")}}},
                     {"range", {{"start", at}, {"end", at}}},
                     {"context", {{"only", Json::array({"refactor.rewrite.tarvex"})}}}});
  const Json offered = resolving.response(1)["result"];
  ASSERT_FALSE(offered.empty()) << offered;
  EXPECT_EQ(offered[0]["title"], "tarvex: remove port `spare` (updates 2 instantiations)");
  EXPECT_FALSE(offered[0].contains("edit"));
  EXPECT_EQ(offered[0]["data"]["title"], offered[0]["title"]);

  // An offer record written as an array resolves alike.
  Json as_array = offered[0];
  as_array["data"] = Json::array({offered[0]["data"]["uri"], offered[0]["data"]["position"], offered[0]["title"]});
  resolving.request(2, "codeAction/resolve", as_array);
  const Json resolved = resolving.response(2)["result"];
  ASSERT_TRUE(resolved.contains("edit")) << resolved;
  apply(resolved["edit"]);
  EXPECT_EQ(texts(), eager_texts);

  // Once the port is gone, the same offer is stale.
  resolving.notify("textDocument/didChange",
                   {{"textDocument", {{"uri", uri("rtl/leaf.sv")}, {"version", 2}}},
                    {"contentChanges", Json::array({{{"text", read(project.absolute("rtl/leaf.sv"))}}})}});
  resolving.request(3, "codeAction/resolve", offered[0]);
  EXPECT_EQ(resolving.response(3)["error"]["message"], "tarvex: the action is no longer available.");
  resolving.request(4, "codeAction/resolve", Json{{"title", "x"}, {"kind", "refactor.inline"}});
  EXPECT_EQ(resolving.response(4)["error"]["message"],
            "tarvex: this code action carries no tarvex port refactoring to resolve.");
}

// What comes back to be resolved: an import action is organized afresh with its data kept, an action that carries
// its edit is answered as sent, and an offer the document no longer backs, or of the wrong shape, is refused.
TEST_F(ServerEdits, ImportAndCarriedActionsResolveAndStaleOffersAreRefused) {
  start({{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", Json::array({"edit"})}}}}}}}});
  open("rtl/user.sv");
  const Json offered = actions_at("rtl/user.sv", position(1, 4), Json::array({"source.organizeImports"}));
  ASSERT_EQ(offered.size(), 1u) << offered;
  ASSERT_FALSE(offered[0].contains("edit")) << offered;
  const Json resolved = ask("codeAction/resolve", offered[0])["result"];
  EXPECT_EQ(resolved["title"], "tarvex: organize imports (removes 1, sorts 2)");
  EXPECT_EQ(resolved["data"], offered[0]["data"]);
  apply(resolved["edit"]);
  EXPECT_EQ(read(project.absolute("rtl/user.sv")),
            "module user(output int o);\n  import alpha_pkg::*;\n  import zeta_pkg::*;\n  assign o = A + Z;\n"
            "endmodule\n");

  const Json carried{{"title", "fix"}, {"kind", "quickfix"}, {"edit", {{"changes", Json::object()}}}, {"data", 7}};
  EXPECT_EQ(ask("codeAction/resolve", carried)["result"], carried);

  const Json port_offer{{"uri", uri("rtl/leaf.sv")}, {"position", position(0, 43)}, {"title", "t"}};
  const std::vector<std::pair<Json, std::string>> refused{
      {{{"title", "t"}, {"kind", "refactor.rewrite.tarvex.ports"}, {"data", port_offer}},
       "the action is no longer available."},
      {{{"title", "t"}, {"data", Json::array({uri("rtl/leaf.sv"), position(0, 43)})}},
       "this code action carries no tarvex port refactoring to resolve."},
      {{{"title", "t"}, {"kind", "source.organizeImports"}, {"data", {{"uri", uri("rtl/user.sv")}}}},
       "this code action carries no tarvex import organization to resolve."},
  };
  for (const auto& [action, sentence] : refused) {
    EXPECT_EQ(ask("codeAction/resolve", action)["error"]["message"], "tarvex: " + sentence) << action;
  }
  EXPECT_EQ(ask("codeAction/resolve", Json::array())["error"]["code"], -32602);
}

TEST_F(ServerEdits, CommandsRefuseBadArgumentsAndPortCommandsWorkOnClosedFiles) {
  start(Json::object());
  const auto command = [&](const std::string& name, const Json& arguments) {
    return ask("workspace/executeCommand", {{"command", name}, {"arguments", arguments}});
  };
  EXPECT_EQ(command("tarvex.RemovePort", Json::array())["error"]["message"],
            "tarvex: `tarvex.RemovePort` is not a tarvex command.");
  EXPECT_EQ(command("tarvex.removePort", Json::array({42}))["error"]["message"],
            "tarvex: a tarvex port command wants a document URI as its first argument.");
  EXPECT_EQ(command("tarvex.removePort", Json::array({uri("rtl/leaf.sv")}))["error"]["message"],
            "tarvex: tarvex.removePort wants a position as its second argument.");
  EXPECT_EQ(command("tarvex.removePort", Json::array({"untitled:Untitled-1", position(0, 0)}))["error"]["message"],
            "tarvex: tarvex can only refactor inside a saved file.");
  EXPECT_EQ(command("tarvex.addPort", Json::array({uri("rtl/leaf.sv"), 42, "input logic en"}))["error"]["message"],
            "tarvex: tarvex.addPort wants a module name or a position as its second argument.");

  // Each argument is read as its own kind: a position is no range, a range no position, a number no text.
  const Json whole{{"start", position(0, 0)}, {"end", position(1, 0)}};
  const std::vector<std::pair<Json, std::string>> refused{
      {{{"command", "tarvex.extractModule"}, {"arguments", {uri("rtl/top.sv"), position(1, 2), "part"}}},
       "tarvex.extractModule wants a range as argument 2."},
      {{{"command", "tarvex.extractModule"}, {"arguments", {uri("rtl/top.sv"), whole, 42}}},
       "tarvex.extractModule wants a name for the new module as argument 3."},
      {{{"command", "tarvex.inlineModule"}, {"arguments", {42}}},
       "tarvex.inlineModule wants a document URI as argument 1."},
      {{{"command", "tarvex.inlineModule"}, {"arguments", {uri("rtl/top.sv"), whole}}},
       "tarvex.inlineModule wants a position as argument 2."},
      {{{"command", "tarvex.instantiate"}, {"arguments", {uri("rtl/top.sv"), position(0, 0), {{"name", "leaf"}}}}},
       "tarvex.instantiate wants a module name as its third argument."},
      {{{"command", "tarvex.showInstantiations"}, {"arguments", {position(0, 0)}}},
       "tarvex.showInstantiations wants a module name as its first argument."},
  };
  for (const auto& [params, sentence] : refused) {
    EXPECT_EQ(ask("workspace/executeCommand", params)["error"]["message"], "tarvex: " + sentence) << params;
  }

  // Without `workspace/applyEdit` the edit is the result; the file is not open, so it is planned from the disk.
  const Json added = command("tarvex.addPort", Json::array({uri("rtl/leaf.sv"), "leaf", "input logic en"}));
  ASSERT_TRUE(added["result"].contains("changes")) << added;
  apply(added["result"]);
  EXPECT_THAT(read(project.absolute("rtl/leaf.sv")), HasSubstr("input logic en"));
  EXPECT_TRUE(parses());
}

// The instantiating file is open: the edit is planned on its buffer, and every instantiation gets the connection.
TEST_F(ServerEdits, AddingAPortByNameWithItsInstantiationsOpen) {
  start(Json::object());
  open("rtl/top.sv");
  const Json added = ask("workspace/executeCommand",
                         {{"command", "tarvex.addPort"},
                          {"arguments", Json::array({uri("rtl/leaf.sv"), "leaf", "input logic valid_in"})}});
  ASSERT_TRUE(added["result"].contains("changes")) << added;
  apply(added["result"]);
  EXPECT_THAT(read(project.absolute("rtl/leaf.sv")), HasSubstr("input logic valid_in"));
  EXPECT_THAT(read(project.absolute("rtl/top.sv")), HasSubstr(".valid_in("));
  EXPECT_TRUE(parses());
}

TEST_F(ServerEdits, CommandsAreDeliveredWithApplyEditAndImportsAreOrganized) {
  start({{"workspace", {{"applyEdit", true}}}});
  open("rtl/user.sv");
  const Json actions = actions_at("rtl/user.sv", position(1, 4), Json::array({"source.organizeImports"}));
  ASSERT_EQ(actions.size(), 1u) << actions;
  EXPECT_EQ(actions[0]["title"], "tarvex: organize imports (removes 1, sorts 2)");

  client.request(
      next_id, "workspace/executeCommand",
      {{"command", "tarvex.organizeImports"}, {"arguments", Json::array({uri("rtl/user.sv"), position(1, 4)})}});
  const Json sent = client.server_request("workspace/applyEdit");
  EXPECT_EQ(sent["params"]["label"], "tarvex: tarvex.organizeImports");
  EXPECT_TRUE(client.response(next_id++)["result"].is_null());
  apply(sent["params"]["edit"]);
  EXPECT_EQ(read(project.absolute("rtl/user.sv")),
            "module user(output int o);\n  import alpha_pkg::*;\n  import zeta_pkg::*;\n  assign o = A + Z;\n"
            "endmodule\n");

  const Json closed =
      ask("workspace/executeCommand",
          {{"command", "tarvex.organizeImports"}, {"arguments", Json::array({uri("rtl/top.sv"), position(0, 0)})}});
  EXPECT_EQ(closed["error"]["message"], "tarvex: tarvex can only organize the imports of an open file.");
}

// An instantiation is written only at module-item level where the line is blank up to the caret, indented from that
// line by the `indent` setting's default; every instantiation of a module is listed, the first one shown.
TEST_F(ServerEdits, AnInstantiationIsWrittenAndInstantiationsAreShown) {
  project.write("rtl/shell.sv",
                "module shell(input logic clk);\n  logic q;\n  \n  always_comb begin\n\n  end\nendmodule\n");
  start({{"window", {{"showDocument", {{"support", true}}}}}});
  open("rtl/shell.sv");
  const auto command = [&](const std::string& name, const Json& arguments) {
    return ask("workspace/executeCommand", {{"command", name}, {"arguments", arguments}});
  };
  const auto instantiate = [&](const Json& at, const std::string& module) {
    return command("tarvex.instantiate", Json::array({uri("rtl/shell.sv"), at, module}));
  };
  EXPECT_EQ(instantiate(position(1, 4), "leaf")["error"]["message"],
            "tarvex: An instantiation cannot be written at 1:4.");
  EXPECT_EQ(instantiate(position(4, 4), "leaf")["error"]["message"],
            "tarvex: An instantiation cannot be written at 4:4.");
  EXPECT_EQ(instantiate(position(2, 2), "nosuch")["error"]["message"],
            "tarvex: tarvex does not know a module called `nosuch`.");
  EXPECT_EQ(command("tarvex.instantiate", Json::array({uri("rtl/top.sv"), position(0, 0), "leaf"}))["error"]["message"],
            "tarvex: tarvex.instantiate can only write into a buffer tarvex has been sent.");

  const Json written = instantiate(position(2, 2), "leaf");
  ASSERT_TRUE(written["result"].contains("changes")) << written;
  const Json& edits = written["result"]["changes"][uri("rtl/shell.sv")];
  ASSERT_EQ(edits.size(), 1u) << written;
  EXPECT_EQ(edits[0]["range"], Json({{"start", position(2, 2)}, {"end", position(2, 2)}}));
  const std::string text = edits[0]["newText"];
  EXPECT_EQ(text, "leaf u_leaf (\n    .clk(clk),\n    .spare(spare),\n    .q(q)\n  );");
  apply(written["result"]);
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", uri("rtl/shell.sv")}}}});
  EXPECT_TRUE(parses());

  // A buffer that ends its lines with CR LF gets them in the written lines too.
  project.write("rtl/dos.sv", "module dos;\r\n  \r\nendmodule\r\n");
  open("rtl/dos.sv");
  const Json dos = command("tarvex.instantiate", Json::array({uri("rtl/dos.sv"), position(1, 2), "leaf"}));
  ASSERT_TRUE(dos["result"].contains("changes")) << dos;
  EXPECT_EQ(dos["result"]["changes"][uri("rtl/dos.sv")][0]["newText"],
            "leaf u_leaf (\r\n    .clk(clk),\r\n    .spare(spare),\r\n    .q(q)\r\n  );");

  EXPECT_EQ(command("tarvex.showInstantiations", Json::array({""}))["error"]["message"],
            "tarvex: tarvex.showInstantiations wants a module name as its first argument.");
  EXPECT_EQ(command("tarvex.showInstantiations", Json::array({"top"}))["result"], Json::array());

  client.request(next_id, "workspace/executeCommand",
                 {{"command", "tarvex.showInstantiations"}, {"arguments", Json::array({"leaf"})}});
  const Json shown = client.server_request("window/showDocument");
  const Json listed = client.response(next_id++)["result"];
  ASSERT_EQ(listed.size(), 3u) << listed;
  EXPECT_EQ(listed[0]["uri"], uri("rtl/shell.sv"));
  EXPECT_EQ(listed[1]["uri"], uri("rtl/top.sv"));
  EXPECT_EQ(listed[2]["uri"], uri("rtl/top.sv"));
  EXPECT_EQ(listed[1]["range"]["start"]["line"], 1);
  EXPECT_EQ(listed[2]["range"]["start"]["line"], 2);
  EXPECT_EQ(shown["params"], Json({{"uri", listed[0]["uri"]}, {"takeFocus", true}, {"selection", listed[0]["range"]}}));
}

TEST_F(ServerEdits, AnInstanceIsInlinedThroughItsCommand) {
  project.write("rtl/kept.sv",
                "module kept(input logic clk);\n  (* keep *) leaf k(.clk(clk), .spare(1'b0), .q());\nendmodule\n");
  // Versioned changes are declared, yet an inlining's edit comes as `changes`.
  start({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}});
  open("rtl/top.sv");
  open("rtl/kept.sv");
  const Json actions = actions_at("rtl/top.sv", position(1, 4), Json::array({"refactor.inline"}));
  ASSERT_EQ(actions.size(), 1u) << actions;
  EXPECT_EQ(actions[0]["title"], "tarvex: inline `leaf` here");
  const Json command = actions[0]["command"];
  const Json inlined =
      ask("workspace/executeCommand", {{"command", command["command"]}, {"arguments", command["arguments"]}});
  ASSERT_TRUE(inlined["result"].contains("changes")) << inlined;
  apply(inlined["result"]);
  EXPECT_THAT(read(project.absolute("rtl/top.sv")), testing::Not(HasSubstr("leaf u1")));
  EXPECT_THAT(read(project.absolute("rtl/top.sv")), HasSubstr("leaf u2"));
  EXPECT_TRUE(parses());

  const Json blank = ask("workspace/executeCommand", {{"command", "tarvex.inlineModule"},
                                                      {"arguments", Json::array({uri("rtl/top.sv"), position(3, 0)})}});
  EXPECT_EQ(blank["error"]["message"], "tarvex: there is no module instantiation at this position to inline.");
  const Json kept =
      ask("workspace/executeCommand",
          {{"command", "tarvex.inlineModule"}, {"arguments", Json::array({uri("rtl/kept.sv"), position(1, 14)})}});
  EXPECT_THAT(kept["error"]["message"].get<std::string>(),
              testing::StartsWith("tarvex: the instantiation carries the attribute `"));
  EXPECT_THAT(read(project.absolute("rtl/kept.sv")), HasSubstr("(* keep *) leaf k("));
}

// An instantiation that cannot be inlined is offered no action, and the command, asked all the same, says why:
// the file does not parse, or the instantiation is one the body cannot replace as it is written. Only where the
// caret stands on no instantiation does it say there is none.
TEST_F(ServerEdits, AnInstanceThatCannotBeInlinedIsToldWhy) {
  const std::string expression =
      "module expr(input logic clk, input logic a, input logic b, output logic q);\n"
      "  leaf u_e(.clk(clk), .spare(a & b), .q(q));\n"
      "endmodule\n";
  project.write("rtl/expr.sv", expression);
  project.write("rtl/broken.sv",
                "module broken(input logic clk, output logic q);\n"
                "  leaf u_b(.clk(clk), .spare(1'b0), .q(q));\n"
                "  assign = q;\n"
                "endmodule\n");
  project.write("rtl/generated.sv",
                "module generated(input logic clk, output logic q);\n"
                "  if (1) begin : g_leaf\n"
                "    leaf u_g(.clk(clk), .spare(1'b0), .q(q));\n"
                "  end\n"
                "endmodule\n");
  start(Json::object());
  open("rtl/expr.sv");
  open("rtl/broken.sv");
  open("rtl/generated.sv");
  open("rtl/top.sv");
  const auto inline_at = [&](const std::string& file, const Json& at) {
    return ask("workspace/executeCommand",
               {{"command", "tarvex.inlineModule"}, {"arguments", Json::array({uri(file), at})}});
  };
  const struct {
    std::string file;
    Json at;
    testing::Matcher<std::string> said;
  } cases[] = {
      {"rtl/expr.sv", position(1, 8),
       "tarvex: `.spare(a & b)` connects a port to an expression rather than to a name, and tarvex substitutes the "
       "connected name wherever the port is used; connect `.spare(a & b)` to a named wire first."},
      {"rtl/broken.sv", position(1, 8),
       testing::AllOf(testing::StartsWith("tarvex: broken.sv does not parse ("),
                      testing::EndsWith(" at line 3), so tarvex will not inline through it."))},
      {"rtl/generated.sv", position(2, 10),
       "tarvex: the instantiation stands inside a generate construct, and tarvex inlines only an instantiation "
       "among its module's own items; no edits were made."},
      {"rtl/top.sv", position(3, 0), "tarvex: there is no module instantiation at this position to inline."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(actions_at(c.file, c.at, Json::array({"refactor.inline"})), Json::array());
    const Json refused = inline_at(c.file, c.at);
    ASSERT_TRUE(refused.contains("error")) << refused;
    EXPECT_THAT(refused["error"]["message"].get<std::string>(), c.said);
  }

  // Done as the sentence says, the instance is inlined, and what is written elaborates.
  project.write("rtl/expr.sv",
                "module expr(input logic clk, input logic a, input logic b, output logic q);\n"
                "  logic spare;\n"
                "  assign spare = a & b;\n"
                "  leaf u_e(.clk(clk), .spare(spare), .q(q));\n"
                "endmodule\n");
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri("rtl/expr.sv")}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"text", read(project.absolute("rtl/expr.sv"))}}})}});
  versions[uri("rtl/expr.sv")] = 2;
  const Json inlined = inline_at("rtl/expr.sv", position(3, 8));
  ASSERT_TRUE(inlined["result"].contains("changes")) << inlined;
  apply(inlined["result"]);
  EXPECT_THAT(read(project.absolute("rtl/expr.sv")), testing::Not(HasSubstr("u_e(")));
  const support::Elaboration judged = support::elaborate(project.absolute(""), {"rtl/expr.sv"}, "expr");
  EXPECT_TRUE(judged.ok) << judged.messages;
}

}  // namespace
}  // namespace cli::server_edits

namespace cli::server_edits {
namespace {

const std::string Regs =
    "module regs(input logic clk, input logic d, output logic q);\n"
    "  logic mid;\n"
    "  always_ff @(posedge clk) mid <= d;\n"
    "  always_ff @(posedge clk) q <= mid;\n"
    "endmodule\n";

class ServerExtract : public testing::Test {
 protected:
  Project project{{"rtl/regs.sv", Regs}};
  LanguageClient client;

  void start(const Json& capabilities) {
    client.initialize({{"capabilities", capabilities}, {"rootUri", uri_of(project.absolute(""))}});
    client.notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", uri_of(project.absolute("rtl/regs.sv"))},
                                             {"languageId", "systemverilog"},
                                             {"version", 1},
                                             {"text", Regs}}}});
  }

  Json extract(const std::string& name, const Json& range = {{"start", position(2, 0)}, {"end", position(3, 0)}}) {
    client.request(2, "workspace/executeCommand",
                   {{"command", "tarvex.extractModule"},
                    {"arguments", Json::array({uri_of(project.absolute("rtl/regs.sv")), range, name})}});
    return client.response(2);
  }
};

TEST_F(ServerExtract, StatementsOfAProcessAreNotExtracted) {
  start(Json::object());
  const Json refused = extract("part", {{"start", position(2, 27)}, {"end", position(2, 35)}});
  EXPECT_EQ(refused["error"]["message"], "tarvex: there is nothing to extract at this selection.");
}

TEST_F(ServerExtract, ANewFileIsCreatedBeforeItIsFilled) {
  start({{"workspace",
          {{"workspaceEdit", {{"documentChanges", true}, {"resourceOperations", Json::array({"create"})}}}}}});
  const Json answer = extract("stage");
  ASSERT_TRUE(answer["result"].contains("documentChanges")) << answer;
  const Json& operations = answer["result"]["documentChanges"];
  ASSERT_GE(operations.size(), 3u) << answer;
  EXPECT_EQ(operations[0], (Json{{"kind", "create"}, {"uri", uri_of(project.absolute("rtl/stage.sv"))}}));
  std::map<std::string, std::string> written;
  for (std::size_t i = 1; i < operations.size(); ++i) {
    const std::string file = operations[i]["textDocument"]["uri"].get<std::string>().substr(7);
    written[file] = applied(written.contains(file) ? written[file] : read(file), operations[i]["edits"]);
  }
  EXPECT_EQ(operations[1]["textDocument"]["version"], 1) << "the open source file";
  for (const auto& [file, text] : written) project.write(file, text);
  EXPECT_THAT(read(project.absolute("rtl/stage.sv")), HasSubstr("module stage"));
  EXPECT_THAT(read(project.absolute("rtl/regs.sv")), HasSubstr("stage "));
  EXPECT_EQ(project.run("tarvex --stdout --no-cache rtl/regs.sv").code, 0);
  EXPECT_EQ(project.run("tarvex --stdout --no-cache rtl/stage.sv").code, 0);
}

TEST_F(ServerExtract, AnEditorThatCannotCreateFilesGetsTheModuleInTheSameFile) {
  start(Json::object());
  client.request(1, "textDocument/codeAction",
                 {{"textDocument", {{"uri", uri_of(project.absolute("rtl/regs.sv"))}}},
                  {"range", {{"start", position(2, 0)}, {"end", position(3, 0)}}},
                  {"context", {{"only", Json::array({"refactor.extract"})}}}});
  const Json actions = client.response(1)["result"];
  ASSERT_EQ(actions.size(), 1u) << actions;
  EXPECT_EQ(actions[0]["command"]["arguments"][2], "regs_extracted");

  const Json answer = extract("stage");
  ASSERT_TRUE(answer["result"].contains("changes")) << answer;
  const Json& edits = answer["result"]["changes"][uri_of(project.absolute("rtl/regs.sv"))];
  const std::string text = applied(Regs, edits);
  EXPECT_THAT(text, HasSubstr("module stage"));
  EXPECT_THAT(text, HasSubstr("stage "));
  project.write("rtl/regs.sv", text);
  EXPECT_EQ(project.run("tarvex --stdout --no-cache rtl/regs.sv").code, 0);
}

// A port typed `pkg::type` crosses as it is written: the package's file is read beside the module's, whether the
// new module gets a file of its own or goes below its neighbour, and the result elaborates.
TEST(ServerExtractQualified, APortOfAPackageTypeCrossesAsWritten) {
  const std::string pkg =
      "package cfg_pkg;\n  typedef struct packed { logic [7:0] data; logic valid; } req_t;\nendpackage\n";
  const std::string leaf =
      "module leaf (input logic clk, input cfg_pkg::req_t req, output logic [7:0] q);\n"
      "  always_ff @(posedge clk) q <= req.valid ? req.data : q;\nendmodule\n";
  const Json can_create{
      {"workspace", {{"workspaceEdit", {{"documentChanges", true}, {"resourceOperations", Json::array({"create"})}}}}}};
  for (const Json& capabilities : {Json::object(), can_create}) {
    Project project{{"rtl/pkg.sv", pkg}, {"rtl/leaf.sv", leaf}};
    LanguageClient client;
    const std::string leaf_uri = uri_of(project.absolute("rtl/leaf.sv"));
    client.initialize({{"capabilities", capabilities}, {"rootUri", uri_of(project.absolute(""))}});
    client.send(did_open(leaf_uri, leaf));
    client.request(
        2, "workspace/executeCommand",
        {{"command", "tarvex.extractModule"},
         {"arguments", Json::array({leaf_uri, {{"start", position(1, 0)}, {"end", position(2, 0)}}, "leaf_q"})}});
    const Json answer = client.response(2);
    ASSERT_TRUE(answer.contains("result")) << answer;
    std::map<std::string, std::string> written{{project.absolute("rtl/leaf.sv"), leaf}};
    if (answer["result"].contains("changes")) {
      for (const auto& [file_uri, edits] : answer["result"]["changes"].items())
        written[file_uri.substr(7)] = applied(written[file_uri.substr(7)], edits);
    } else {
      for (const Json& operation : answer["result"]["documentChanges"]) {
        if (operation.contains("kind")) continue;
        const std::string file = operation["textDocument"]["uri"].get<std::string>().substr(7);
        written[file] = applied(written[file], operation["edits"]);
      }
    }
    std::string all;
    for (const auto& [file, text] : written) {
      project.write(file, text);
      all += text;
    }
    EXPECT_THAT(all, HasSubstr("  input cfg_pkg::req_t req,\n")) << capabilities;
    EXPECT_THAT(all, HasSubstr("leaf_q u_leaf_q (")) << capabilities;
    // Icarus Verilog stops on a packed struct of a package named in a port (`cfg_pkg::req_t`): its elaboration
    // fails an assertion before it reads the modules, so yosys judges this one.
    if (project.run("command -v yosys").code == 0) {
      const std::string files = written.size() == 1 ? "rtl/pkg.sv rtl/leaf.sv" : "rtl/pkg.sv rtl/leaf_q.sv rtl/leaf.sv";
      EXPECT_EQ(project.run("yosys -q -p 'read_verilog -sv " + files + "; hierarchy -check -top leaf'").code, 0)
          << capabilities;
    }
  }
}

// A file of the new module's name that declares something else is not overwritten.
TEST_F(ServerExtract, AnExistingFileOfTheNewNameIsRefused) {
  project.write("rtl/stage.sv", "package stage_pkg;\nendpackage\n");
  start({{"workspace",
          {{"workspaceEdit", {{"documentChanges", true}, {"resourceOperations", Json::array({"create"})}}}}}});
  const Json answer = extract("stage");
  EXPECT_EQ(answer["error"]["code"], -32803) << answer;
  EXPECT_THAT(answer["error"]["message"].get<std::string>(), HasSubstr("there is already a `")) << answer;
  EXPECT_EQ(read(project.absolute("rtl/stage.sv")), "package stage_pkg;\nendpackage\n");
}

// An item that never moves has a sentence of its own; only a selection of no whole items has nothing to extract.
TEST_F(ServerExtract, AnInitialBlockIsRefusedWithItsOwnSentence) {
  const std::string text = "module init(output logic q);\n  initial q = 0;\nendmodule\n";
  project.write("rtl/init.sv", text);
  start(Json::object());
  client.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", uri_of(project.absolute("rtl/init.sv"))},
                                           {"languageId", "systemverilog"},
                                           {"version", 1},
                                           {"text", text}}}});
  client.request(2, "workspace/executeCommand",
                 {{"command", "tarvex.extractModule"},
                  {"arguments", Json::array({uri_of(project.absolute("rtl/init.sv")),
                                             {{"start", position(1, 2)}, {"end", position(1, 16)}},
                                             "part"})}});
  const Json refused = client.response(2);
  EXPECT_EQ(refused["error"]["message"],
            "tarvex: the selection holds an `initial` block; that is testbench code whose meaning depends on when it "
            "runs, and tarvex does not move one into another module this round.");
  EXPECT_EQ(read(project.absolute("rtl/init.sv")), text);
}

// The editor asks before it renames: the include directives that would break are spelled anew, and once the edits
// are applied and the files moved each directive reaches its header again.
class ServerFileRenames : public testing::Test {
 protected:
  Project project{
      {"tarvex.toml", "filelist = \"files.f\"\n"},
      {"files.f", "+incdir+inc\nrtl/core.sv\n"},
      {"rtl/core.sv", "`include \"hdr/defs.svh\"\n`include \"a.svh\"\n`include <g.svh>\nmodule core; endmodule\n"},
      {"rtl/hdr/defs.svh", "`define W 8\n"},
      {"rtl/a.svh", "`define A 1\n"},
      {"inc/g.svh", "`define G 1\n"}};
  LanguageClient client;
  int next_id = 2;

  std::string uri(const std::string& file) { return uri_of(project.absolute(file)); }

  // Asks, applies what comes back, moves the file and tells the server; the answer, for a look at it.
  Json rename(const std::string& from, const std::string& to) {
    const Json files = Json::array({{{"oldUri", uri(from)}, {"newUri", uri(to)}}});
    const int id = next_id++;
    client.request(id, "workspace/willRenameFiles", {{"files", files}});
    const Json answer = client.response(id);
    if (answer["result"].is_object()) {
      for (const auto& [file_uri, edits] : answer["result"]["changes"].items()) {
        const std::string path = file_uri.substr(std::string("file://").size());
        project.write(path, applied(read(path), edits));
      }
    }
    std::filesystem::create_directories(std::filesystem::path(project.absolute(to)).parent_path());
    std::filesystem::rename(project.absolute(from), project.absolute(to));
    client.notify("workspace/didRenameFiles", {{"files", files}});
    return answer;
  }

  // The quoted directives of core.sv, each with whether it reaches a file from core.sv's directory.
  std::vector<std::pair<std::string, bool>> quoted_includes() {
    std::vector<std::pair<std::string, bool>> found;
    std::istringstream lines(read(project.absolute("rtl/core.sv")));
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("`include \"")) continue;
      const std::string name = line.substr(10, line.rfind('"') - 10);
      found.emplace_back(name, std::filesystem::is_regular_file(project.absolute("rtl/" + name)));
    }
    return found;
  }
};

TEST_F(ServerFileRenames, MovedHeadersDirectoriesAndARecasedNameKeepTheirIncludes) {
  client.initialize({{"capabilities", Json::object()}, {"rootUri", uri_of(project.absolute(""))}});

  Json answer = rename("rtl/hdr", "rtl/headers");
  ASSERT_TRUE(answer["result"].is_object()) << answer;
  EXPECT_EQ(quoted_includes(),
            (std::vector<std::pair<std::string, bool>>{{"headers/defs.svh", true}, {"a.svh", true}}));

  answer = rename("rtl/headers/defs.svh", "rtl/defs.svh");
  ASSERT_TRUE(answer["result"].is_object()) << answer;
  EXPECT_EQ(quoted_includes(), (std::vector<std::pair<std::string, bool>>{{"defs.svh", true}, {"a.svh", true}}));

  answer = rename("rtl/a.svh", "rtl/A.svh");
  ASSERT_TRUE(answer["result"].is_object()) << answer;
  EXPECT_EQ(quoted_includes(), (std::vector<std::pair<std::string, bool>>{{"defs.svh", true}, {"A.svh", true}}));

  // Out of every include directory, an angle-bracket directive cannot follow: a warning, and no edit.
  answer = rename("inc/g.svh", "elsewhere/g.svh");
  EXPECT_TRUE(answer["result"].is_null()) << answer;
  EXPECT_THAT(client.notification("window/showMessage")["params"]["message"].get<std::string>(),
              HasSubstr(":3: `include <g.svh> still names the old location"));
  EXPECT_THAT(read(project.absolute("rtl/core.sv")), HasSubstr("`include <g.svh>\n"));
}

}  // namespace
}  // namespace cli::server_edits
