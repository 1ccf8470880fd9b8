// A server busy with a large scan still answers: what waits for the index is answered once the open document's
// neighbourhood is indexed, long before the scan ends, and a request cancelled meanwhile gets the cancellation.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli {
namespace {

TEST(ServerBusy, AnswersDuringAScanOfThousandsOfFiles) {
  support::TempDir dir({{".git/HEAD", ""}});
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "unit" + std::to_string(i);
    dir.write("rtl/" + std::to_string(i % 30) + "/" + name + ".sv", "module " + name + "(input a);\nendmodule\n");
  }
  LanguageClient client;
  client.initialize({{"capabilities",
                      {{"window", {{"workDoneProgress", true}}},
                       {"workspace", {{"configuration", true}}},
                       {"textDocument", {{"diagnostic", Json::object()}}}}},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  const Json configuration = client.server_request("workspace/configuration");
  const std::string uri = file_uri(dir.absolute("rtl/top.sv"));
  const Json answer = {{"jsonrpc", "2.0"},
                       {"id", configuration["id"]},
                       {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}};
  const Json open = {{"jsonrpc", "2.0"},
                     {"method", "textDocument/didOpen"},
                     {"params",
                      {{"textDocument",
                        {{"uri", uri},
                         {"languageId", "systemverilog"},
                         {"version", 1},
                         {"text", "module top;\n  unit7 u(.b(1'b0));\nendmodule\n"}}}}}};
  const Json pull = {{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "textDocument/diagnostic"},
                     {"params", {{"textDocument", {{"uri", uri}}}}}};
  const Json doomed = {{"jsonrpc", "2.0"},
                       {"id", 3},
                       {"method", "workspace/diagnostic"},
                       {"params", {{"previousResultIds", Json::array()}}}};
  const Json cancel = {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 3}}}};
  client.write_raw(LanguageClient::frame(answer) + LanguageClient::frame(open) + LanguageClient::frame(pull) +
                   LanguageClient::frame(doomed) + LanguageClient::frame(cancel));

  const Json pulled = client.response(2);
  EXPECT_EQ(pulled["result"]["kind"], "full");
  EXPECT_EQ(client.response(3)["error"]["code"], -32800);
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress");
  // The answers came before the scan ended, and each once.
  int answers = 0;
  bool ended = false;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "$/progress" && message["params"]["value"]["kind"] == "end") ended = true;
    if (message.contains("id") && !message.contains("method") && (message["id"] == 2 || message["id"] == 3)) {
      EXPECT_FALSE(ended) << message;
      ++answers;
    }
  }
  EXPECT_EQ(answers, 2);
  client.request(9, "shutdown", nullptr);
  client.response(9);
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
}

}  // namespace
}  // namespace cli
