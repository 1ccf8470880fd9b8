// The language server and `tarvex check` read one project alike: what the one finds in a file, the other finds.
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"

namespace cli::server_check_parity {
namespace {

// "file:line" of each finding of the rule.
std::set<std::string> server_findings(LanguageClient& client, const Project& project, const std::string& file,
                                      const std::string& rule) {
  const std::string uri = file_uri(project.absolute(file));
  client.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", project.read(file)}}}});
  std::set<std::string> found;
  for (const Json& diagnostic : client.diagnostics_for(uri)) {
    if (diagnostic.value("code", "") != rule) continue;
    found.insert(file + ":" + std::to_string(diagnostic["range"]["start"]["line"].get<int>() + 1));
  }
  return found;
}

// "file:line" of each line that `tarvex check` prints as "./file:line:column: ...".
std::set<std::string> check_findings(const Project& project, const std::string& rule) {
  const Outcome outcome = project.run("tarvex check --select " + rule + " .");
  std::set<std::string> found;
  std::string_view rest = outcome.out;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (line.starts_with("./")) line.remove_prefix(2);
    const std::size_t file_end = line.find(':');
    const std::size_t line_end = line.find(':', file_end + 1);
    if (line_end == std::string_view::npos) continue;
    found.insert(std::string(line.substr(0, line_end)));
  }
  return found;
}

// Class files that packages include after importing a package of no file of the project: only the one that a known
// package reaches can be sure a name is declared nowhere.
TEST(ServerCheckParity, IncludedFilesSeeWhatTheirIncludersImport) {
  const Project project{
      {"p.sv", "package p;\n  import outside_pkg::*;\n  `include \"cov/cg.svh\"\nendpackage\n"},
      {"cov/cg.svh", "class cg;\n  int limit = OUTSIDE_LIMIT;\nendclass\n`include \"inner.svh\"\n"},
      {"inner.svh", "class inner;\n  int depth = OUTSIDE_DEPTH;\nendclass\n"},
      {"known.sv", "package known_pkg;\n  localparam int KNOWN = 1;\nendpackage\n"},
      {"q.sv", "package q;\n  import known_pkg::*;\n  `include \"q_cg.svh\"\nendpackage\n"},
      {"q_cg.svh", "class q_cg;\n  int limit = KNOWN + MISSPELT;\nendclass\n"},
  };
  const std::string rule = "undeclared-identifier";
  const std::set<std::string> expected = check_findings(project, rule);
  EXPECT_EQ(expected, std::set<std::string>{"q_cg.svh:2"});

  LanguageClient client;
  const std::string root = project.absolute("");
  client.initialize(
      {{"capabilities", {{"workspace", {{"configuration", true}}}, {"window", {{"workDoneProgress", true}}}}},
       {"rootUri", file_uri(root)},
       {"workspaceFolders", Json::array({{{"uri", file_uri(root)}, {"name", "project"}}})},
       {"initializationOptions", {{"storagePath", project.absolute(".git/storage")}}}});
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}, {"lint", {{"select", {rule}}}}}})}});
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress");
  std::set<std::string> served;
  for (const std::string file : {"cov/cg.svh", "inner.svh", "q_cg.svh", "p.sv", "q.sv"}) {
    served.merge(server_findings(client, project, file, rule));
  }
  EXPECT_EQ(served, expected);

  client.request(9, "shutdown", nullptr);
  client.response(9);
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
}

}  // namespace
}  // namespace cli::server_check_parity
