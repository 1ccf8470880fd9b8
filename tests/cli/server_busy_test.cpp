// A server busy with a large scan still answers: what waits for the index is answered once the open document's
// neighbourhood is indexed, long before the scan ends, and a request cancelled meanwhile gets the cancellation.
#include <regex>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_busy {
namespace {

// The answer to the server's first configuration request that makes the whole workspace its scope.
Json workspace_scope(const Json& configuration) {
  return {{"jsonrpc", "2.0"},
          {"id", configuration["id"]},
          {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}};
}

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
  const Json answer = workspace_scope(configuration);
  const Json open = did_open(uri, "module top;\n  unit7 u(.b(1'b0));\nendmodule\n");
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
  client.shut_down();
}

// A definition into a file that the scan reaches last finds nothing while the front is indexed; it waits, and is
// answered with the right place once that file is in the index.
TEST(ServerBusy, ADefinitionIntoAFileNotYetIndexedWaitsForIt) {
  support::TempDir dir({{".git/HEAD", ""}, {"zz/last.sv", "\xEF\xBB\xBFmodule last(input a);\nendmodule\n"}});
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "unit" + std::to_string(i);
    dir.write("rtl/" + std::to_string(i % 30) + "/" + name + ".sv", "module " + name + ";\nendmodule\n");
  }
  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute(".git/cache"), {{"configuration", true}}));
  const Json configuration = client.server_request("workspace/configuration");
  const std::string uri = file_uri(dir.absolute("top/top.sv"));
  const Json answer = workspace_scope(configuration);
  const Json open = did_open(uri, "module top;\n  last u(.a(1'b0));\nendmodule\n");
  const Json definition = {
      {"jsonrpc", "2.0"},
      {"id", 2},
      {"method", "textDocument/definition"},
      {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 4}}}}}};
  client.write_raw(LanguageClient::frame(answer) + LanguageClient::frame(open) + LanguageClient::frame(definition));

  const Json found = client.response(2)["result"];
  ASSERT_EQ(found.size(), 1U) << found;
  EXPECT_EQ(found[0]["uri"], file_uri(dir.absolute("zz/last.sv")));
  bool ended = false, answered_after_the_end = false;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "$/progress" && message["params"]["value"]["kind"] == "end") ended = true;
    if (message.contains("id") && message["id"] == 2 && !message.contains("method")) answered_after_the_end = ended;
  }
  EXPECT_TRUE(answered_after_the_end) << "the file is indexed last";
  // The byte order mark takes no column.
  EXPECT_EQ(found[0]["range"],
            Json({{"start", {{"line", 0}, {"character", 7}}}, {"end", {{"line", 0}, {"character", 11}}}}));
  client.shut_down();
}

// A rename held while the scan runs is answered on the text it was asked about: an edit sent after it, in a later
// write, waits behind it instead of moving the name away.
TEST(ServerBusy, AnEditWaitsBehindARenameHeldDuringAScan) {
  support::TempDir dir({{".git/HEAD", ""}});
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "unit" + std::to_string(i);
    dir.write("rtl/" + std::to_string(i % 30) + "/" + name + ".sv", "module " + name + ";\nendmodule\n");
  }
  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute(".git/cache"),
                                           {{"configuration", true}, {"workspaceEdit", {{"documentChanges", true}}}}));
  const Json configuration = client.server_request("workspace/configuration");
  const std::string uri = file_uri(dir.absolute("top/top.sv"));
  const Json open = did_open(uri, "module top;\n  wire x;\n  assign x = 1'b0;\nendmodule\n");
  const Json rename = {
      {"jsonrpc", "2.0"},
      {"id", 2},
      {"method", "textDocument/rename"},
      {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 7}}}, {"newName", "y"}}}};
  const Json top_of_file = {{"line", 0}, {"character", 0}};
  const Json change = {
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didChange"},
      {"params",
       {{"textDocument", {{"uri", uri}, {"version", 2}}},
        {"contentChanges",
         Json::array({{{"range", {{"start", top_of_file}, {"end", top_of_file}}}, {"text", "// moved\n"}}})}}}};
  client.write_raw(LanguageClient::frame(workspace_scope(configuration)) + LanguageClient::frame(open) +
                   LanguageClient::frame(rename));
  client.write_raw(LanguageClient::frame(change));

  const Json renamed = client.response(2)["result"];
  const auto at = [](int line, int character) {
    return Json{{"start", {{"line", line}, {"character", character}}},
                {"end", {{"line", line}, {"character", character + 1}}}};
  };
  ASSERT_EQ(renamed["documentChanges"].size(), 1u) << renamed;
  const Json& edit = renamed["documentChanges"][0];
  EXPECT_EQ(edit["textDocument"]["version"], 1);
  EXPECT_EQ(edit["edits"],
            Json::array({{{"range", at(1, 7)}, {"newText", "y"}}, {{"range", at(2, 9)}, {"newText", "y"}}}));
  bool ended = false, answered_after_the_end = false;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "$/progress" && message["params"]["value"]["kind"] == "end") ended = true;
    if (message.contains("id") && message["id"] == 2 && !message.contains("method")) answered_after_the_end = ended;
  }
  EXPECT_TRUE(answered_after_the_end) << "the rename was held by the scan";
  client.shut_down();
}

// The open document's folder is indexed first and published at once, so that what waited for it is answered from
// it; the scan's trace then tells of that publication.
TEST(ServerBusy, PublishesTheFrontOfAScanBeforeTheRest) {
  support::TempDir dir({{".git/HEAD", ""}, {"rtl/a/b/unit7.sv", "module unit7(input a);\nendmodule\n"}});
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "other" + std::to_string(i);
    dir.write("other/" + std::to_string(i % 30) + "/" + name + ".sv", "module " + name + ";\nendmodule\n");
  }
  LanguageClient client({"--verbose"});
  client.initialize({{"capabilities",
                      {{"window", {{"workDoneProgress", true}}},
                       {"workspace", {{"configuration", true}}},
                       {"textDocument", {{"diagnostic", Json::object()}}}}},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  const Json configuration = client.server_request("workspace/configuration");
  const std::string uri = file_uri(dir.absolute("rtl/a/b/top.sv"));
  const Json answer = workspace_scope(configuration);
  const Json open = did_open(uri, "module top;\n  unit7 u(.b(1'b0));\nendmodule\n");
  const Json pull = {{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "textDocument/diagnostic"},
                     {"params", {{"textDocument", {{"uri", uri}}}}}};
  // Sent ahead of the answer, the document and the request are in the server's hands before the scan starts, so
  // the request waits for the front however soon the scan gets through it.
  client.write_raw(LanguageClient::frame(open) + LanguageClient::frame(pull));
  client.write_raw(LanguageClient::frame(answer));

  const Json pulled = client.response(2);
  ASSERT_EQ(pulled["result"]["kind"], "full");
  EXPECT_THAT(diagnostic_codes(pulled["result"]["items"]), testing::Contains("unknown-port"))
      << "unit7 is known before the scan ends";
  client.wait_for(
      [](const Json& m) {
        return m.value("method", "") == "window/logMessage" &&
               m["params"]["message"].get<std::string>().starts_with("timing: scan 1 memory (whole): ");
      },
      "the last line of the scan's trace");
  bool ended = false, answered_before_the_end = false;
  std::vector<std::string> lines;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "$/progress" && message["params"]["value"]["kind"] == "end") ended = true;
    if (message.contains("id") && message["id"] == 2 && !message.contains("method")) answered_before_the_end = !ended;
    if (message.value("method", "") == "window/logMessage" && message["params"]["type"] == 4)
      lines.push_back(message["params"]["message"]);
  }
  EXPECT_TRUE(answered_before_the_end);
  const auto has = [&](const char* pattern) {
    return std::ranges::any_of(lines,
                               [&](const std::string& line) { return std::regex_search(line, std::regex(pattern)); });
  };
  EXPECT_TRUE(has(R"(^timing: scan started: 2 files \(the folder first\), interleaved$)"));
  EXPECT_TRUE(has(R"(^timing: scan finished: 1502 files \(0 skipped, 0 from cache\) in \d+\.\d\d ms$)"));
  EXPECT_TRUE(has(R"(^timing: scan 1 stages \(whole, 1502 files\): discovery=\d+\.\d\d .* publish_absorb=\d+\.\d\d )"));
  EXPECT_TRUE(
      has(R"(^timing: scan 1 counts \(whole\): read=1502 .* publishes=[1-9]\d* published=[1-9]\d* first_publish=)"));
  EXPECT_TRUE(has(R"(^timing: scan 1 memory \(whole\): .* index_files=1502 )"));
  client.shut_down();
}

// A settings push rescans while the rest of its batch, the didOpen of top.sv, waits. A request about top.sv that
// comes in mid-scan is answered after that didOpen, so it finds every reference, not none.
TEST(ServerBusy, ARequestAskedMidScanComesAfterTheDidOpenBeforeIt) {
  constexpr int Generated = 2000;
  support::TempDir dir({{".git/HEAD", ""},
                        {"leaf.sv", "module leaf(input logic a);\nendmodule\n"},
                        {"top/top.sv", "module top(input logic a);\n  leaf u(.a(a));\nendmodule\n"}});
  for (int n = 0; n < Generated; ++n) {
    const std::string name = "g" + std::to_string(n);
    dir.write("gen/" + name + ".sv", "module " + name + "(input logic a);\n  leaf u(.a(a));\nendmodule\n");
  }
  LanguageClient client;
  client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  const std::string uri = file_uri(dir.absolute("top/top.sv"));
  const Json push = {{"jsonrpc", "2.0"},
                     {"method", "workspace/didChangeConfiguration"},
                     {"params", {{"settings", {{"tarvex", {{"index", {{"scope", "workspace"}}}}}}}}}};
  const Json open = did_open(uri, "module top(input logic a);\n  leaf u(.a(a));\nendmodule\n");
  client.write_raw(LanguageClient::frame(push) + LanguageClient::frame(open));
  client.wait_for(
      [](const Json& m) {
        return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "report" &&
               m["params"]["value"].value("percentage", 0) < 50;
      },
      "a report of the workspace scan");
  client.request(2, "textDocument/references",
                 {{"textDocument", {{"uri", uri}}},
                  {"position", {{"line", 1}, {"character", 3}}},
                  {"context", {{"includeDeclaration", true}}}});
  EXPECT_EQ(client.response(2)["result"].size(), static_cast<std::size_t>(Generated + 2));
  client.shut_down();
  EXPECT_EQ(client.exit_code(), 0);
}

}  // namespace
}  // namespace cli::server_busy
