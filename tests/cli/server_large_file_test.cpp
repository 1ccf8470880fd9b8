// A buffer over the large-file threshold is answered from its text alone and is never analysed.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_large_file {
namespace {

using testing::HasSubstr;

Json range(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

TEST(ServerLargeFile, ANetlistOpensUnparsedAndAThresholdOfZeroAnalysesIt) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  // 5 MiB of instances, with a syntax error at the end that only an analysis would find.
  std::string netlist = "module big;\n  wire n;\n";
  while (netlist.size() < (5u << 20)) netlist += "  cell c(.a(n), .b(n));\n";
  netlist += "  broken (\nendmodule\n";
  const std::string uri = "file:///nowhere/big.v";
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "verilog"}, {"version", 1}, {"text", netlist}}}});
  EXPECT_EQ(client.diagnostics_for(uri), Json::array());
  const Json logged = client.notification("window/logMessage");
  EXPECT_THAT(logged["params"]["message"].get<std::string>(),
              HasSubstr("tarvex: large-file fast path: /nowhere/big.v ("));

  const Json position = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 12}}}};
  client.request(2, "textDocument/hover", position);
  EXPECT_TRUE(client.response(2)["result"].is_null());
  client.request(3, "textDocument/definition", position);
  EXPECT_EQ(client.response(3)["result"], Json::array({{{"uri", uri}, {"range", range(1, 7, 8)}}}));
  Json references = position;
  references["context"] = {{"includeDeclaration", false}};
  client.request(4, "textDocument/references", references);
  const Json found = client.response(4)["result"];
  EXPECT_EQ(found.size(), 1000u);  // at most a thousand, the first in text order
  EXPECT_EQ(found[0]["range"], range(2, 12, 13));
  client.request(5, "textDocument/rename",
                 {{"textDocument", {{"uri", uri}}}, {"position", position["position"]}, {"newName", "m"}});
  const Json refused = client.response(5);
  EXPECT_EQ(refused["error"]["code"], -32803);
  EXPECT_EQ(refused["error"]["message"],
            "tarvex: this buffer is over tarvex.largeFile.threshold and is open on the large-file fast path");
  client.request(6, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(client.response(6)["error"]["code"], -32801);

  // Threshold 0 brings the full analysis back, and with it the error.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"tarvex", {{"largeFile", {{"threshold", 0}}}}}}}});
  const Json diagnostics = client.diagnostics_for(uri);
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  // Routed as usual again: the colours that the fast path declined come from the analysis. (A rename would be
  // routed too, but verifying one of a net spelled half a million times is no quick check.)
  client.request(7, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
  const Json routed = client.response(7);
  EXPECT_FALSE(routed.contains("error")) << routed["error"];
  EXPECT_FALSE(routed["result"]["data"].empty());
}

// A rename's edits are made from the texts the index has; a buffer on the fast path that differs from its file would
// get edits planned on the disk text, so the rename is refused instead.
TEST(ServerLargeFile, ARenameIsRefusedWhenAnEditedFileIsAFastPathBufferWithUnsavedText) {
  const std::string top = "module top;\n  child u(.a(1));\nendmodule\n";
  support::TempDir dir({{".git/HEAD", ""}, {"child.sv", "module child(input a);\nendmodule\n"}, {"top.sv", top}});
  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute(".git/cache"),
                                           {{"configuration", true}, {"workspaceEdit", {{"documentChanges", true}}}}));
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}, {"maxFileSize", 0}}},
                                        {"largeFile", {{"threshold", 60}}}}})}});
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress");
  const auto open = [&](const std::string& name, const std::string& text) {
    client.notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", file_uri(dir.absolute(name))}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
  };
  open("top.sv", "// an unsaved line\n" + top + "// " + std::string(40, 'x') + "\n");
  open("child.sv", "module child(input a);\nendmodule\n");
  const Json rename = {{"textDocument", {{"uri", file_uri(dir.absolute("child.sv"))}}},
                       {"position", {{"line", 0}, {"character", 8}}},
                       {"newName", "kid"}};
  client.request(2, "textDocument/rename", rename);
  const Json refused = client.response(2);
  EXPECT_EQ(refused["error"]["code"], -32803);
  EXPECT_EQ(refused["error"]["message"],
            "tarvex: tarvex could not address " + dir.absolute("top.sv") + " as a document; no edits were made.");

  // With the buffer equal to its file again, the rename goes through both files.
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", file_uri(dir.absolute("top.sv"))}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"text", top}}})}});
  client.request(3, "textDocument/rename", rename);
  const Json renamed = client.response(3);
  ASSERT_TRUE(renamed.contains("result")) << renamed;
  EXPECT_EQ(renamed["result"]["documentChanges"].size(), 2u);
  client.shut_down();
}

}  // namespace
}  // namespace cli::server_large_file
