// The language server, the agent and `tarvex check` read one project alike: what the one finds in a file, the other
// finds; and the formatter refuses a file for the parse error that they report first.
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

  client.shut_down();
}

// "line:column message" of each parse error that the editor is shown for the file.
std::vector<std::string> editor_parse_errors(const Project& project, const std::string& file) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}, {"rootUri", file_uri(project.absolute(""))}});
  const std::string uri = file_uri(project.absolute(file));
  client.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", project.read(file)}}}});
  std::vector<std::string> errors;
  for (const Json& diagnostic : client.diagnostics_for(uri)) {
    if (diagnostic["severity"] != 1 || diagnostic.contains("code")) continue;
    const Json& start = diagnostic["range"]["start"];
    errors.push_back(std::to_string(start["line"].get<int>() + 1) + ":" +
                     std::to_string(start["character"].get<int>() + 1) + " " +
                     diagnostic["message"].get<std::string>());
  }
  client.shut_down();
  return errors;
}

// The "line:column message" of a line "error: file: parse error: line:column: message" that the command line prints,
// or of its "lex error: " for a text that does not lex; empty for any other line.
std::string printed_error(std::string line, const std::string& file) {
  const std::string prefix = "error: " + file + ": ";
  if (!line.starts_with(prefix)) return "";
  line.erase(0, prefix.size());
  for (const std::string_view kind : {"parse error: ", "lex error: "}) {
    if (!line.starts_with(kind)) continue;
    line.erase(0, kind.size());
    return line.replace(line.find(": "), 2, " ");
  }
  return "";
}

// The same from `tarvex check`.
std::vector<std::string> command_line_parse_errors(const Project& project, const std::string& file) {
  std::vector<std::string> errors;
  std::istringstream lines(project.run("tarvex check --select no-tabs " + file).err);
  for (std::string line; std::getline(lines, line);) {
    if (std::string error = printed_error(line, file); !error.empty()) errors.push_back(std::move(error));
  }
  return errors;
}

// The one parse error of `tarvex --check`, which stops at the first, as "line:column message"; empty for none.
std::string formatter_parse_error(const Project& project, const std::string& file) {
  std::istringstream lines(project.run("tarvex --check " + file).err);
  for (std::string line; std::getline(lines, line);) {
    if (std::string error = printed_error(line, file); !error.empty()) return error;
  }
  return "";
}

// The text of the agent's `check`, of one file or, with none, of the whole design.
std::string agent_check(const Project& project, const std::string& file = "") {
  const Json initialize = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}};
  const Json arguments = file.empty() ? Json::object() : Json{{"file", file}};
  const Json call = {{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "tools/call"},
                     {"params", {{"name", "check"}, {"arguments", arguments}}}};
  const Outcome outcome =
      project.run("printf '%s\\n' '" + initialize.dump() + "' '" + call.dump() + "' | tarvex-mcp --root .");
  std::istringstream replies(outcome.out);
  for (std::string reply; std::getline(replies, reply);) {
    const Json answer = Json::parse(reply);
    if (answer.value("id", 0) == 2) return answer["result"]["content"][0]["text"];
  }
  ADD_FAILURE() << "no answer to `check`: " << outcome.err;
  return "";
}

// The agent's "file:line:column error message [parse-error]" lines, as "line:column message".
std::vector<std::string> agent_parse_errors(const Project& project, const std::string& file) {
  const std::string prefix = file + ":";
  const std::string suffix = " [parse-error]";
  std::vector<std::string> errors;
  std::istringstream lines(agent_check(project, file));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(prefix) || !line.ends_with(suffix)) continue;
    line = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    const std::size_t place_end = line.find(' ');
    line.replace(place_end, std::string_view(" error ").size(), " ");
    errors.push_back(line);
  }
  return errors;
}

// The rules of each finding that the editor is shown for the file.
std::vector<std::string> editor_rules(const Project& project, const std::string& file) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}, {"rootUri", file_uri(project.absolute(""))}});
  const std::string uri = file_uri(project.absolute(file));
  client.send(did_open(uri, project.read(file)));
  std::vector<std::string> rules = diagnostic_codes(client.diagnostics_for(uri));
  client.shut_down();
  return rules;
}

// A waiver file that a configuration names holds its locations below that configuration's directory, wherever the
// run starts; a path as typed still matches too.
TEST(ServerCheckParity, AConfiguredWaiverHoldsWhereverTheRunStarts) {
  const Project project{
      {"tarvex.toml", "[lint]\nwaivers = [\"lint/w.txt\"]\n"},
      {"lint/w.txt", "waive --rule=no-tabs --location=sub/t.sv\n"},
      {"sub/t.sv", "module t;\n\twire a;\nendmodule\n"},
  };
  for (const std::string command :
       {"tarvex check sub/t.sv", "tarvex check .", "cd sub && tarvex check t.sv", "cd sub && tarvex check .",
        "cd lint && tarvex check ../sub/t.sv", "cd sub && tarvex check --stdin-filename t.sv - <t.sv"}) {
    SCOPED_TRACE(command);
    EXPECT_THAT(project.run(command), Exits(0, "", ""));
  }
  EXPECT_THAT(editor_rules(project, "sub/t.sv"), testing::IsEmpty());
  EXPECT_THAT(agent_check(project, "sub/t.sv"), testing::Not(testing::HasSubstr("no-tabs")));
}

// One mistake is one parse error in each program: the first of each fault, and a later one only where the parser
// read a whole item again in between. The formatter, which stops at the first, says what the others say first.
TEST(ServerCheckParity, EachProgramReportsTheFirstErrorOfEachFault) {
  struct Case {
    std::string text;
    std::vector<std::string> errors;
  };
  for (const Case& test : {
           // A macro that stands for a whole case item, then subroutines that are read outside their module.
           Case{"module alu (\n    input  logic [3:0] op,\n    output logic [7:0] y\n);\n  always_comb begin\n"
                "    case (op)\n      `ARM(ADD)\n      default: y = '0;\n    endcase\n  end\n\n"
                "  function automatic logic [7:0] twice(input logic [7:0] x);\n    return x + x;\n  endfunction\n\n"
                "  task automatic show(input logic [7:0] v);\n    $display(\"%0d\", v);\n  endtask\nendmodule\n",
                {"8:7 expected `:` (found \"default\")"}},
           // `else` where the `end` of the `begin` before it was missing.
           Case{"module pick (\n    input  logic clk,\n    input  logic a,\n    output logic q\n);\n"
                "  always_ff @(posedge clk) begin\n    if (a) begin\n      q <= 1'b1;\n    else\n      q <= 1'b0;\n"
                "  end\n\n  assign unused = a;\nendmodule\n",
                {"9:5 unsupported statement starting with keyword `else` (found \"else\")"}},
           // Two mistakes far apart, with items read whole between them.
           Case{"module two (\n    input  logic a,\n    output logic y,\n    output logic z\n);\n"
                "  assign y = a +;\n  logic w;\n  assign w = ~a;\n  assign z = w &;\nendmodule\n",
                {"6:17 expected expression (found \";\")", "9:17 expected expression (found \";\")"}},
           // A block where a module holds only items.
           Case{"module m;\nlogic a;\nbegin\nassign a = 1;\nend\nendmodule\n",
                {"3:1 `begin`/`end` block is not a module item (found \"begin\")"}},
           // A block that lost its `end`, and a closer that has no opener.
           Case{"module m;\n  always_comb begin\n    a = 1;\nendmodule\n",
                {"4:1 expected `end` (found \"endmodule\")"}},
           Case{"module m;\n  initial a = 1;\n  endfunction\nendmodule\n",
                {"3:3 expected `endmodule` (found \"endfunction\")"}},
           // A comma before the `)` of a port list and of connections, a comma left out, a `(` left open.
           Case{"module m (input a,);\nendmodule\n", {"1:19 expected identifier (found \")\")"}},
           Case{"module m;\n  s u (\n    .a(x),\n  );\nendmodule\n", {"3:10 expected a connection after `,`"}},
           Case{"module m;\n  s u (.a(x) .b(y));\nendmodule\n", {"2:14 expected `,` or `)` (found \".\")"}},
           Case{"module m;\n  s u (.a(x,\n       .b(y));\n  wire w;\nendmodule\n",
                {"2:10 unclosed `(` in a port or parameter connection (found \"(\")"}},
           // At the end of the text, after its last line feed: there, not on the line before.
           Case{"module m;\n  wire w;\n  initial $display(\"open\n", {"4:1 unterminated string literal"}},
           Case{"module m;\n  wire w;\n  initial $display(\"open", {"3:25 unterminated string literal"}},
           Case{"module m;\n  wire w;\n", {"3:1 expected `endmodule` (found \"<eof>\")"}},
       }) {
    SCOPED_TRACE(test.text);
    const Project project{{"broken.sv", test.text}};
    EXPECT_EQ(command_line_parse_errors(project, "broken.sv"), test.errors);
    EXPECT_EQ(editor_parse_errors(project, "broken.sv"), test.errors);
    EXPECT_EQ(agent_parse_errors(project, "broken.sv"), test.errors);
    EXPECT_EQ(formatter_parse_error(project, "broken.sv"), test.errors.front());
  }
}

}  // namespace
}  // namespace cli::server_check_parity
