// Navigation through the real program: definition, references and hover into files that are not open, written
// with CR LF, a byte order mark and characters outside the Basic Multilingual Plane before the names.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_navigation {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// The emoji counts two UTF-16 units; the byte order mark none.
const char* const Package =
    "\xEF\xBB\xBF/* \xF0\x9F\x98\x80 */ package pkg;\r\n  typedef logic [7:0] byte_t;\r\nendpackage\r\n";
const char* const Bus = "interface bus_if;\r\n  logic valid;\r\nendinterface\r\n";
const char* const Leaf = "// \xF0\x9F\x98\x80 a leaf\r\nmodule leaf(input pkg::byte_t d);\r\nendmodule\r\n";
const char* const Classes = "class base;\nendclass\nclass derived extends base;\nendclass\n";
// `solo` declares a net that is spelled like the module: it is no reference of it.
const char* const Other =
    "module other;\n  leaf u2(.d());\nendmodule\nmodule solo;\n  wire leaf;\n  assign leaf = 1'b0;\nendmodule\n";
const char* const Top =
    "module top;\n"
    "  pkg::byte_t data;\n"
    "  bus_if bus();\n"
    "  derived obj;\n"
    "  leaf u(.d(data));\n"
    "endmodule\n";

struct Project : support::TempDir {
  Project() {
    write(".git/HEAD", "");
    write("rtl/pkg.sv", Package);
    write("rtl/bus_if.sv", Bus);
    write("rtl/leaf.sv", Leaf);
    write("rtl/classes.sv", Classes);
    write("rtl/other.sv", Other);
    write("rtl/top.sv", Top);
  }
  std::string uri(const std::string& relative) const { return file_uri(absolute(relative)); }
};

// "file:line:start-end" of each location.
std::vector<std::string> places(const Json& locations) {
  std::vector<std::string> found;
  for (const Json& location : locations) {
    const std::string uri = location["uri"];
    const Json& range = location["range"];
    found.push_back(uri.substr(uri.rfind('/') + 1) + ":" + std::to_string(range["start"]["line"].get<int>()) + ":" +
                    std::to_string(range["start"]["character"].get<int>()) + "-" +
                    std::to_string(range["end"]["character"].get<int>()));
  }
  return found;
}

class ServerNavigation : public testing::Test {
 protected:
  Project project;
  LanguageClient client;

  void SetUp() override {
    client.initialize(
        progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
    scan_whole_workspace(client);
    client.notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", project.uri("rtl/top.sv")}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Top}}}});
  }
  void TearDown() override { client.shut_down(); }

  Json ask(const std::string& method, const Json& params) { return client.ask(method, params); }
  Json at(const std::string& method, int line, int character) {
    return ask(method, position_params(project.uri("rtl/top.sv"), line, character));
  }
};

TEST_F(ServerNavigation, DefinitionLandsOnExactRangesInClosedFiles) {
  EXPECT_THAT(places(at("textDocument/definition", 1, 3)), ElementsAre("pkg.sv:0:17-20"));
  EXPECT_THAT(places(at("textDocument/definition", 1, 9)), ElementsAre("pkg.sv:1:22-28"));
  // Just after the name still means the name.
  EXPECT_THAT(places(at("textDocument/definition", 2, 8)), ElementsAre("bus_if.sv:0:10-16"));
  EXPECT_THAT(places(at("textDocument/definition", 3, 4)), ElementsAre("classes.sv:2:6-13"));
  EXPECT_THAT(places(at("textDocument/definition", 4, 2)), ElementsAre("leaf.sv:1:7-11"));
  EXPECT_THAT(places(at("textDocument/definition", 4, 13)), ElementsAre("top.sv:1:14-18"));
  EXPECT_EQ(ask("textDocument/definition", position_params(project.uri("rtl/closed.sv"), 0, 0)), Json::array());
}

TEST_F(ServerNavigation, TypeDefinitionFollowsTheDeclaredType) {
  EXPECT_THAT(places(at("textDocument/typeDefinition", 4, 13)), ElementsAre("pkg.sv:1:22-28"));
  EXPECT_THAT(places(at("textDocument/typeDefinition", 3, 11)), ElementsAre("classes.sv:2:6-13"));
  EXPECT_EQ(at("textDocument/typeDefinition", 4, 9), Json::array());  // an instance name
}

TEST_F(ServerNavigation, ReferencesLeaveOutASameNamedLocal) {
  Json params = position_params(project.uri("rtl/top.sv"), 4, 3);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_THAT(places(ask("textDocument/references", params)),
              ElementsAre("leaf.sv:1:7-11", "other.sv:1:2-6", "top.sv:4:2-6"));
  params["context"]["includeDeclaration"] = false;
  EXPECT_THAT(places(ask("textDocument/references", params)), ElementsAre("other.sv:1:2-6", "top.sv:4:2-6"));
}

TEST_F(ServerNavigation, HoverShowsTheDeclarationFromTheClosedFile) {
  const Json hover = at("textDocument/hover", 4, 3);
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  const std::string card = hover["contents"]["value"];
  EXPECT_THAT(card, StartsWith("**module** — declared in `leaf.sv:2`"));
  EXPECT_THAT(card, HasSubstr("// \xF0\x9F\x98\x80 a leaf\nmodule leaf(input pkg::byte_t d);\nendmodule\n```"));
  EXPECT_EQ(hover["range"],
            (Json{{"start", {{"line", 4}, {"character", 2}}}, {"end", {{"line", 4}, {"character", 6}}}}));
  EXPECT_EQ(at("textDocument/hover", 0, 0), Json());  // a keyword
}

TEST_F(ServerNavigation, AnUnsavedEditMovesTheAnswers) {
  client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", project.uri("rtl/top.sv")}, {"version", 2}}},
       {"contentChanges",
        Json::array({{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                      {"text", "// moved\n\n"}}})}});
  EXPECT_THAT(places(at("textDocument/definition", 6, 13)), ElementsAre("top.sv:3:14-18"));
  Json params = position_params(project.uri("rtl/top.sv"), 6, 3);
  params["context"] = {{"includeDeclaration", false}};
  EXPECT_THAT(places(ask("textDocument/references", params)), ElementsAre("other.sv:1:2-6", "top.sv:6:2-6"));
}

TEST_F(ServerNavigation, HighlightsAndScopePairs) {
  const Json keywords = at("textDocument/documentHighlight", 0, 6);  // just after `module`
  ASSERT_EQ(keywords.size(), 2u);
  EXPECT_EQ(keywords[1],
            (Json{{"range", {{"start", {{"line", 5}, {"character", 0}}}, {"end", {{"line", 5}, {"character", 9}}}}},
                  {"kind", 1}}));
  const Json uses = at("textDocument/documentHighlight", 1, 14);  // a local, declared and used
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[1]["range"]["start"], (Json{{"line", 4}, {"character", 12}}));
  EXPECT_EQ(at("textDocument/documentHighlight", 1, 1), Json());  // a blank
  const Json pairs = ask("tarvex/scopePairs", {{"textDocument", {{"uri", project.uri("rtl/top.sv")}}}});
  EXPECT_EQ(pairs, (Json{{"pairs", Json::array()}, {"unmatched", Json::array()}}));
}

TEST_F(ServerNavigation, SymbolsOfTheDocumentAndTheProject) {
  const Json outline = ask("textDocument/documentSymbol", {{"textDocument", {{"uri", project.uri("rtl/top.sv")}}}});
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0]["name"], "top");
  EXPECT_EQ(outline[0]["children"].size(), 4u);
  EXPECT_THAT(places(Json::array({ask("workspace/symbol", {{"query", "BYTE"}})[0]["location"]})),
              ElementsAre("pkg.sv:1:22-28"));
}

// A file name that is no UTF-8 is still a file of the project: its URI encodes the byte, and every answer names it.
TEST(ServerNavigationNames, AFileWhoseNameIsNoUtf8IsAnsweredLikeAnyOther) {
  const char* const Bad = "module badname_mod(input a);\nendmodule\n";
  const char* const User = "module user;\n  badname_mod u(.b(1'b0));\nendmodule\n";
  const support::TempDir project{{".git/HEAD", ""}, {"rtl/bad\xFFname.sv", Bad}, {"rtl/user.sv", User}};
  const std::string bad = file_uri(project.absolute("rtl/bad\xFFname.sv"));
  ASSERT_TRUE(bad.ends_with("/rtl/bad%FFname.sv"));
  const std::string user = file_uri(project.absolute("rtl/user.sv"));
  LanguageClient client;
  client.initialize(
      progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", user}, {"languageId", "systemverilog"}, {"version", 1}, {"text", User}}}});
  EXPECT_THAT(client.diagnostics_for(user).dump(), HasSubstr("unknown-port"));

  const auto uris = [](const Json& locations) {
    std::vector<std::string> found;
    for (const Json& location : locations) found.push_back(location.value("uri", "?"));
    return found;
  };
  const Json symbols = client.ask("workspace/symbol", {{"query", "badname"}});
  ASSERT_EQ(symbols.size(), 1u) << symbols.dump();
  EXPECT_EQ(symbols[0]["location"]["uri"], bad);
  EXPECT_THAT(uris(client.ask("textDocument/definition", position_params(user, 1, 3))), ElementsAre(bad));
  Json params = position_params(user, 1, 3);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_THAT(uris(client.ask("textDocument/references", params)), ElementsAre(bad, user));

  // Opened under its URI, the file is the one the index holds: its port is known, and its findings are published.
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", bad}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Bad}}}});
  EXPECT_TRUE(client.diagnostics_for(bad).is_array());
  EXPECT_THAT(uris(client.ask("textDocument/definition", position_params(user, 1, 3))), ElementsAre(bad));
  client.shut_down();
}

// Two files declare `leaf`: its references keep to the document, and the editor is told why, so that an empty
// list is not read as a module nobody instantiates. A name one file declares is answered without a word.
TEST(ServerNavigationNames, ReferencesOfAModuleTwoFilesDeclareSayWhyNoOtherFileIsListed) {
  const char* const Leaf = "module leaf (input logic clk_i);\nendmodule\n";
  const char* const Top = "module top (input logic clk_i);\n  leaf u_leaf (.clk_i);\nendmodule\n";
  const support::TempDir project{{".git/HEAD", ""}, {"a/leaf.sv", Leaf}, {"b/leaf.sv", Leaf}, {"c/top.sv", Top}};
  const std::string top = file_uri(project.absolute("c/top.sv"));
  LanguageClient client;
  client.initialize(
      progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", top}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Top}}}});
  const auto shown = [&] {
    std::vector<std::string> messages;
    for (const Json& message : client.seen()) {
      if (message.value("method", "") == "window/showMessage") messages.push_back(message["params"]["message"]);
    }
    return messages;
  };
  Json params = position_params(top, 1, 3);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(client.ask("textDocument/references", params), Json::array());
  const std::string why =
      "tarvex: uses of `leaf` in other files are not listed: `leaf` is declared in more than one indexed file "
      "(a/leaf.sv:1, b/leaf.sv:1); tarvex will not guess which declaration this position means.";
  EXPECT_THAT(shown(), ElementsAre(why));
  Json own = position_params(top, 0, 8);
  own["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(client.ask("textDocument/references", own).size(), 1u);
  EXPECT_THAT(shown(), ElementsAre(why));
  const std::string leaf = file_uri(project.absolute("a/leaf.sv"));
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", leaf}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Leaf}}}});
  Json declared = position_params(leaf, 0, 8);
  declared["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(client.ask("textDocument/references", declared).size(), 1u);
  EXPECT_THAT(shown(), ElementsAre(why, why));
  client.shut_down();
}

}  // namespace
}  // namespace cli::server_navigation
