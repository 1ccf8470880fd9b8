// The language server on a project on disk: the index sees every file, and saved or changed files move the
// cross-file findings of the open documents.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli {
namespace {

using testing::Contains;
using testing::Not;

std::vector<std::string> codes(const Json& diagnostics) {
  std::vector<std::string> found;
  for (const Json& diagnostic : diagnostics) found.push_back(diagnostic.value("code", ""));
  return found;
}

Json workspace_params(const std::string& root, const std::string& storage, const Json& capabilities) {
  return {{"capabilities", capabilities},
          {"rootUri", file_uri(root)},
          {"workspaceFolders", Json::array({{{"uri", file_uri(root)}, {"name", "project"}}})},
          {"initializationOptions", {{"storagePath", storage}}}};
}

Json open_params(const std::string& uri, const std::string& text) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}};
}

const char* const Child = "module child(input a);\nendmodule\n";
const char* const Top = "module top;\n  child u(.b(1'b0));\nendmodule\n";

// A root whose path holds a blank, `#` and `ü`, reached through a link.
struct Project : support::TempDir {
  std::string root;
  std::string storage;

  Project() {
    const std::string real = absolute("my proj #\xC3\xBC");
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, absolute("link"));
    root = absolute("link");
    storage = absolute("storage");
    write("link/.git/HEAD", "");
    write("link/rtl/child.sv", Child);
    write("link/rtl/top.sv", Top);
    for (int i = 0; i < 3; ++i)
      write("link/rtl/leaf" + std::to_string(i) + ".sv", "module leaf" + std::to_string(i) + ";\nendmodule\n");
  }
  std::string uri(const std::string& relative) const { return file_uri(root + "/" + relative); }
};

// Starts a server on the project with the scope "workspace" and waits for the end of its first scan.
std::string start(LanguageClient& client, const Project& project) {
  const Json capabilities = {
      {"window", {{"workDoneProgress", true}}},
      {"workspace", {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  client.initialize(workspace_params(project.root, project.storage, capabilities));
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  return client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress")["params"]["value"]["message"];
}

void stop(LanguageClient& client) {
  client.request(99, "shutdown", nullptr);
  client.response(99);
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
}

TEST(ServerProject, ARestartTakesEveryFileFromTheCacheWithTheSameDiagnostics) {
  Project project;
  const std::string top = project.uri("rtl/top.sv");
  Json first;
  {
    LanguageClient client;
    EXPECT_EQ(start(client, project), "5 files indexed");
    client.notify("textDocument/didOpen", open_params(top, Top));
    first = client.diagnostics_for(top);
    stop(client);
  }
  EXPECT_THAT(codes(first), Contains("unknown-port"));
  LanguageClient client;
  EXPECT_EQ(start(client, project), "5 files indexed, 5 from cache");
  client.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_EQ(client.diagnostics_for(top), first);
  stop(client);
}

// An unsaved buffer wins over its file for the whole project while it is open; closing it returns to the disk.
TEST(ServerProject, ABufferWinsOverItsFileUntilItIsClosed) {
  Project project;
  LanguageClient client;
  client.initialize(
      workspace_params(project.root, project.storage,
                       {{"window", {{"workDoneProgress", true}}}, {"workspace", {{"configuration", true}}}}));
  const Json configuration = client.server_request("workspace/configuration");
  const std::string child = project.uri("rtl/child.sv");
  const std::string top = project.uri("rtl/top.sv");
  client.notify("textDocument/didOpen", open_params(child, "module child(input a, input b);\nendmodule\n"));
  client.notify("textDocument/didOpen", open_params(top, Top));
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  EXPECT_EQ(client.wait_for([](const Json& m) {
    return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end";
  })["params"]["value"]["message"],
            "5 files indexed");
  // After the scan every open document is published again: the port is there, in the buffer.
  Json diagnostics;
  for (int i = 0; i < 2; ++i) diagnostics = client.diagnostics_for(top);
  EXPECT_THAT(codes(diagnostics), Not(Contains("unknown-port")));
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", child}}}});
  EXPECT_THAT(codes(client.diagnostics_for(top)), Contains("unknown-port"));
  stop(client);
}

TEST(ServerProject, SavedAndWatchedChangesMoveCrossFileFindings) {
  Project project;
  LanguageClient client;
  const Json capabilities = {
      {"window", {{"workDoneProgress", true}}},
      {"workspace", {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  client.initialize(workspace_params(project.root, project.storage, capabilities));
  const Json configuration = client.server_request("workspace/configuration");
  EXPECT_EQ(configuration["id"], "tarvex-0");
  EXPECT_EQ(configuration["params"], (Json{{"items", Json::array({{{"section", "tarvex"}}})}}));
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  // The first scan reports its progress and ends with every file of the project.
  const Json create = client.server_request("window/workDoneProgress/create");
  EXPECT_EQ(create["params"]["token"], "tarvex-index-0");
  const Json end = client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress");
  EXPECT_EQ(end["params"]["value"]["message"], "5 files indexed");
  const Json registration = client.server_request("client/registerCapability");
  EXPECT_EQ(registration["params"]["registrations"][0]["id"], "tarvex-watched-files-0");

  const std::string top = project.uri("rtl/top.sv");
  client.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_THAT(codes(client.diagnostics_for(top)), Contains("unknown-port"));

  // The module gains the port on disk: a save of that file reindexes it alone.
  project.write("link/rtl/child.sv", "module child(input a, input b);\nendmodule\n");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 2}}})}});
  EXPECT_THAT(codes(client.diagnostics_for(top)), Not(Contains("unknown-port")));

  // Deleted, the module is unknown and nothing is said about its ports.
  std::filesystem::remove(project.root + "/rtl/child.sv");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 3}}})}});
  EXPECT_THAT(codes(client.diagnostics_for(top)), Not(Contains("unknown-port")));

  // Created again without the port: the finding is back, as a fresh server would say.
  project.write("link/rtl/child.sv", Child);
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 1}}})}});
  EXPECT_THAT(codes(client.diagnostics_for(top)), Contains("unknown-port"));

  client.request(9, "shutdown", nullptr);
  client.response(9);
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
}

}  // namespace
}  // namespace cli
