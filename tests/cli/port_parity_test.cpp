// The editor's `tarvex.addPort` and the agent's `port` add a port alike: the same files come out of both, and
// Icarus Verilog elaborates them.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"
#include "tests/support/icarus.hpp"

namespace cli::port_parity {
namespace {

using Files = std::map<std::string, std::string>;

std::string read_all(const Project& project, const Files& files) {
  std::string all;
  for (const auto& [file, text] : files) all += "--- " + file + "\n" + project.read(file);
  return all;
}

// The editor's answer: empty when it wrote the edit, else its refusal.
std::string editor_add(Project& project, const std::string& file, const std::string& module,
                       const std::string& declaration) {
  LanguageClient client;
  const std::string root = file_uri(project.absolute(""));
  client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}}, {"rootUri", root}});
  client.send(did_open(file_uri(project.absolute(file)), project.read(file)));
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
  client.request(2, "workspace/executeCommand",
                 {{"command", "tarvex.addPort"},
                  {"arguments", Json::array({file_uri(project.absolute(file)), module, declaration})}});
  const Json answer = client.response(2);
  client.shut_down();
  if (!answer.contains("result")) return answer["error"]["message"].get<std::string>();
  for (const auto& [uri, edits] : answer["result"]["changes"].items()) {
    const std::string path = uri.substr(root.size());
    project.write(path, applied(project.read(path), edits));
  }
  return "";
}

// The agent's answer: empty when it wrote the edit, else its text.
std::string agent_add(const Project& project, const std::string& module, const std::string& declaration) {
  const Json initialize = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}};
  const Json call = {{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "tools/call"},
                     {"params", {{"name", "port"}, {"arguments", {{"module", module}, {"add", declaration}}}}}};
  const Outcome outcome =
      project.run("printf '%s\\n' '" + initialize.dump() + "' '" + call.dump() + "' | tarvex-mcp --root .");
  std::istringstream replies(outcome.out);
  for (std::string reply; std::getline(replies, reply);) {
    const Json answer = Json::parse(reply);
    if (answer.value("id", 0) != 2) continue;
    if (!answer["result"].value("isError", false)) return "";
    return answer["result"]["content"][0]["text"].get<std::string>();
  }
  return "no answer: " + outcome.out + outcome.err;
}

struct Case {
  std::string what;
  Files files;
  std::string file, module, declaration;
};

TEST(PortParity, BothProgramsAddThePortAndTheResultElaborates) {
  const std::vector<Case> cases{
      // The header's other port has the package's type; the package's file is read for the new one too.
      {"a port of a package's type",
       {{"p.sv", "package p;\n  typedef logic [3:0] t;\nendpackage\n"},
        {"leaf.sv", "module leaf (input p::t i, output logic [3:0] o);\n  assign o = i;\nendmodule\n"},
        {"top.sv", "module top;\n  p::t i, j;\n  logic [3:0] o;\n  leaf u_leaf (.*);\nendmodule\n"}},
       "leaf.sv",
       "leaf",
       "input p::t j"},
      // An instance already connects the port the module lacks: it is left as it is, and now elaborates.
      {"a port an instance already connects",
       {{"m.sv", "module m (input a, input b);\nendmodule\n"},
        {"top.sv", "module top;\n  wire a, y;\n  m u5 (.a(a), .b(a), .y(y));\nendmodule\n"}},
       "m.sv",
       "m",
       "output y"},
  };
  for (const Case& c : cases) {
    Project editor, agent;
    for (const auto& [file, text] : c.files) {
      editor.write(file, text);
      agent.write(file, text);
    }
    EXPECT_EQ(editor_add(editor, c.file, c.module, c.declaration), "") << c.what;
    EXPECT_EQ(agent_add(agent, c.module, c.declaration), "") << c.what;
    EXPECT_EQ(read_all(editor, c.files), read_all(agent, c.files)) << c.what;
    EXPECT_THAT(editor.read(c.file), testing::HasSubstr(c.declaration)) << c.what;
    // Icarus reads a package only after its declaration.
    std::vector<std::string> files, rest;
    for (const auto& [file, text] : c.files) (text.starts_with("package") ? files : rest).push_back(file);
    std::ranges::move(rest, std::back_inserter(files));
    const support::Elaboration judged = support::elaborate(editor.absolute(""), files);
    EXPECT_TRUE(judged.ok) << c.what << "\n" << judged.messages << read_all(editor, c.files);
  }
}

}  // namespace
}  // namespace cli::port_parity
