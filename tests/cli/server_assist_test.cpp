// Hierarchies, hints and colours through the real program: lens counts, incoming calls and the design hierarchy
// agree; a recursive function's own name is a call only where it is called; token deltas rebuild the full answer.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_assist {
namespace {

using testing::ElementsAre;

const char* const Leaf = "module leaf #(parameter W = 1) (input a, input b);\nendmodule\n";
const char* const Mid = "module mid;\n  leaf u1 (x, y);\n  leaf #(2) u2 (.a(x), .b(y));\nendmodule\n";
const char* const Package = "package p;\n  class b;\n  endclass\nendpackage\n";
const char* const Top =
    "module top;\n"
    "  mid m1 ();\n"
    "  leaf #(4) u3 (x, y);\n"
    "  function automatic int f(int n);\n"
    "    f = n > 0 ? f(n - 1) : 0;\n"
    "  endfunction : f\n"
    "  initial $display(f(2));\n"
    "endmodule\n"
    "class d extends p::b;\n"
    "endclass\n";

struct Project : support::TempDir {
  Project() {
    write(".git/HEAD", "");
    write("rtl/leaf.sv", Leaf);
    write("rtl/mid.sv", Mid);
    write("rtl/pkg.sv", Package);
    write("rtl/top.sv", Top);
  }
  std::string uri(const std::string& relative) const { return file_uri(absolute(relative)); }
};

std::string file_of(const Json& uri) {
  const std::string text = uri;
  return text.substr(text.rfind('/') + 1);
}

class ServerAssist : public testing::Test {
 protected:
  Project project;
  LanguageClient client;

  void SetUp() override {
    client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                       {"rootUri", file_uri(project.absolute(""))},
                       {"initializationOptions", {{"storagePath", project.absolute("storage")}}}});
    client.wait_for(
        [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
        "the end of the scan");
    open("rtl/top.sv", Top);
  }
  void TearDown() override { client.shut_down(); }

  void open(const std::string& file, const std::string& text) {
    client.notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", project.uri(file)}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
  }
  Json ask(const std::string& method, const Json& params) { return client.ask(method, params); }
  Json document(const std::string& file) const { return {{"uri", project.uri(file)}}; }
};

TEST_F(ServerAssist, LensesIncomingCallsAndTheDesignHierarchyAgree) {
  open("rtl/leaf.sv", Leaf);
  const Json lenses = ask("textDocument/codeLens", {{"textDocument", document("rtl/leaf.sv")}});
  ASSERT_EQ(lenses.size(), 1U);
  EXPECT_EQ(lenses[0]["command"]["title"], "3 instantiations");
  EXPECT_EQ(lenses[0]["command"]["arguments"], Json::array({"leaf"}));

  const Json items = ask("textDocument/prepareCallHierarchy", position_params(project.uri("rtl/leaf.sv"), 0, 8));
  ASSERT_EQ(items.size(), 1U);
  std::vector<std::string> callers;
  for (const Json& call : ask("callHierarchy/incomingCalls", {{"item", items[0]}}))
    callers.push_back(call["from"]["name"].get<std::string>() + " x" + std::to_string(call["fromRanges"].size()));
  EXPECT_THAT(callers, ElementsAre("mid x2", "top x1"));

  const Json snapshot = ask("tarvex/moduleHierarchy", nullptr);
  std::vector<std::string> instances;
  for (const Json& module : snapshot["modules"]) {
    for (const Json& instance : module["instances"]) {
      if (instance["moduleName"] == "leaf")
        instances.push_back(module["moduleName"].get<std::string>() + "." +
                            instance["instanceName"].get<std::string>());
    }
  }
  EXPECT_THAT(instances, ElementsAre("mid.u1", "mid.u2", "top.u3"));
  EXPECT_EQ(snapshot["complete"], true);

  std::vector<std::string> callees;
  const Json top = ask("textDocument/prepareCallHierarchy", position_params(project.uri("rtl/top.sv"), 0, 8));
  for (const Json& call : ask("callHierarchy/outgoingCalls", {{"item", top[0]}}))
    callees.push_back(file_of(call["to"]["uri"]) + ":" + call["to"]["name"].get<std::string>());
  EXPECT_THAT(callees, ElementsAre("mid.sv:mid", "leaf.sv:leaf"));
}

// A module declared inside another is no unit of the design hierarchy, and neither are the instances written in it;
// the outer module goes on after it.
TEST(ServerNesting, AModuleInsideAnotherStaysInsideTheHierarchyOfItsParent) {
  Project project;
  project.write("rtl/outer.sv",
                "module outer;\n  module inner;\n    leaf u_in (.a(x), .b(y));\n  endmodule\n  inner u_i ();\n"
                "  leaf u_after (.a(x), .b(y));\nendmodule\n");
  LanguageClient client;
  client.initialize(
      progress_client_params(project.absolute(""), project.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);

  const Json snapshot = client.ask("tarvex/moduleHierarchy", nullptr);
  std::vector<std::string> units;
  for (const Json& module : snapshot["modules"]) {
    std::string unit = module["moduleName"];
    for (const Json& instance : module["instances"]) unit += " " + instance["instanceName"].get<std::string>();
    units.push_back(unit);
  }
  EXPECT_THAT(units, testing::Contains("outer u_after u_i"));
  EXPECT_THAT(units, testing::Not(testing::Contains(testing::StartsWith("inner"))));
  client.shut_down();
}

TEST_F(ServerAssist, ARecursiveFunctionListsItsCallButNotItsReturnVariable) {
  const Json items = ask("textDocument/prepareCallHierarchy", position_params(project.uri("rtl/top.sv"), 3, 26));
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0]["kind"], 12);
  EXPECT_EQ(items[0]["detail"], "top");
  std::vector<std::string> callers;
  for (const Json& call : ask("callHierarchy/incomingCalls", {{"item", items[0]}})) {
    for (const Json& range : call["fromRanges"])
      callers.push_back(call["from"]["name"].get<std::string>() + "@" +
                        std::to_string(range["start"]["line"].get<int>()));
  }
  EXPECT_THAT(callers, ElementsAre("top@6", "f@4"));
  const Json outgoing = ask("callHierarchy/outgoingCalls", {{"item", items[0]}});
  ASSERT_EQ(outgoing.size(), 1U);
  EXPECT_EQ(outgoing[0]["to"]["name"], "f");
  EXPECT_EQ(outgoing[0]["fromRanges"].size(), 1U);
}

TEST_F(ServerAssist, AQualifiedBaseShowsInBothDirections) {
  const Json items = ask("textDocument/prepareTypeHierarchy", position_params(project.uri("rtl/top.sv"), 8, 6));
  ASSERT_EQ(items.size(), 1U);
  const Json bases = ask("typeHierarchy/supertypes", {{"item", items[0]}});
  ASSERT_EQ(bases.size(), 1U);
  EXPECT_EQ(file_of(bases[0]["uri"]), "pkg.sv");
  EXPECT_EQ(bases[0]["selectionRange"]["start"], (Json{{"line", 1}, {"character", 8}}));
  const Json derived = ask("typeHierarchy/subtypes", {{"item", bases[0]}});
  ASSERT_EQ(derived.size(), 1U);
  EXPECT_EQ(derived[0]["name"], "d");
}

TEST_F(ServerAssist, HintsFollowHeaderOrder) {
  const Json hints =
      ask("textDocument/inlayHint",
          {{"textDocument", document("rtl/top.sv")},
           {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 9}, {"character", 0}}}}}});
  std::vector<std::string> shown;
  for (const Json& hint : hints)
    shown.push_back(hint["label"].get<std::string>() + std::to_string(hint["position"]["character"].get<int>()));
  EXPECT_THAT(shown, ElementsAre("W:9", "a:16", "b:19"));
}

TEST_F(ServerAssist, TokenDeltasAndRangesMatchTheFullAnswer) {
  const Json full = ask("textDocument/semanticTokens/full", {{"textDocument", document("rtl/top.sv")}});
  client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", project.uri("rtl/top.sv")}, {"version", 2}}},
       {"contentChanges",
        Json::array({{{"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                      {"text", "  wire extra;\n"}}})}});
  const Json delta = ask("textDocument/semanticTokens/full/delta",
                         {{"textDocument", document("rtl/top.sv")}, {"previousResultId", full["resultId"]}});
  ASSERT_TRUE(delta.contains("edits")) << delta.dump();
  std::vector<std::uint32_t> data = full["data"];
  for (const Json& edit : delta["edits"]) {
    const std::size_t start = edit["start"];
    const std::size_t count = edit["deleteCount"];
    const std::vector<std::uint32_t> inserted = edit["data"];
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(start),
               data.begin() + static_cast<std::ptrdiff_t>(start + count));
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(start), inserted.begin(), inserted.end());
  }
  const Json fresh = ask("textDocument/semanticTokens/full", {{"textDocument", document("rtl/top.sv")}});
  EXPECT_EQ(Json(data), fresh["data"]);
  const Json range =
      ask("textDocument/semanticTokens/range",
          {{"textDocument", document("rtl/top.sv")},
           {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 11}, {"character", 0}}}}}});
  EXPECT_EQ(range["data"], fresh["data"]);
  EXPECT_FALSE(range.contains("resultId"));
}

TEST_F(ServerAssist, ALargeBufferGetsRangeTokensEvenWithACommentOpenAtTheWindowsEnd) {
  std::string big;
  while (big.size() < (5U << 20)) big += "wire w" + std::to_string(big.size()) + "; // filler\n";
  big += "/* never closed\nwire last;\n";
  const int lines = static_cast<int>(std::ranges::count(big, '\n'));
  open("rtl/big.sv", big);
  const Json declined = [&] {
    client.request(50, "textDocument/semanticTokens/full", {{"textDocument", document("rtl/big.sv")}});
    return client.response(50);
  }();
  EXPECT_TRUE(declined.contains("error"));
  const Json range = ask(
      "textDocument/semanticTokens/range",
      {{"textDocument", document("rtl/big.sv")},
       {"range", {{"start", {{"line", lines - 3}, {"character", 0}}}, {"end", {{"line", lines}, {"character", 0}}}}}});
  // The last filler line: keyword, name, comment; then the two lines of the open comment.
  const std::vector<std::uint32_t> data = range["data"];
  ASSERT_EQ(data.size(), 25U) << range.dump();
  EXPECT_EQ(data[3], 9U);    // keyword
  EXPECT_EQ(data[8], 5U);    // variable
  EXPECT_EQ(data[13], 10U);  // comment
  EXPECT_EQ(data[18], 10U);
  EXPECT_EQ(data[23], 10U);
}

}  // namespace
}  // namespace cli::server_assist
