// Client settings reach the server by push or by its configuration request, and each change does only what it
// must: republish, rescan or register the watchers anew.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_settings {
namespace {

using testing::Contains;
using testing::Not;

int count(LanguageClient& client, const std::string& method) {
  int n = 0;
  for (const Json& message : client.seen()) n += message.value("method", "") == method;
  return n;
}

void push(LanguageClient& client, const Json& settings) {
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"tarvex", settings}}}});
}

TEST(ServerSettings, EachChangeDoesOnlyWhatItMust) {
  support::TempDir dir({{".git/HEAD", ""}, {"rtl/other.sv", "module other;\nendmodule\n"}});
  LanguageClient client;
  const Json capabilities = {
      {"window", {{"workDoneProgress", true}}},
      {"workspace", {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  client.initialize({{"capabilities", capabilities},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  // The configuration request goes unanswered: the start goes on after its wait, with default settings.
  client.server_request("workspace/configuration");
  client.server_request("client/registerCapability");

  const std::string uri = file_uri(dir.absolute("rtl/wrong_name.sv"));
  client.notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri},
         {"languageId", "systemverilog"},
         {"version", 1},
         {"text", "module m;\n  wire a;  \n  wire a_name_long_enough_for_forty_columns_at_most;\nendmodule\n"}}}});
  const Json opened = client.diagnostics_for(uri);
  EXPECT_THAT(diagnostic_codes(opened), Contains("module-filename"));
  EXPECT_THAT(diagnostic_codes(opened), Contains("no-trailing-whitespace"));
  EXPECT_THAT(diagnostic_codes(opened), Not(Contains("line-length")));
  const int scans = count(client, "window/workDoneProgress/create");

  // A rule switched off republishes without a scan.
  push(client, {{"lint", {{"rules", {{"module-filename", "off"}}}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(uri)), Not(Contains("module-filename")));
  // So does the line length, which the lint run reads as well.
  push(client, {{"lineLength", 40}, {"lint", {{"rules", {{"module-filename", "off"}}}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(uri)), Contains("line-length"));
  client.request(5, "textDocument/colorPresentation");
  client.response(5);
  EXPECT_EQ(count(client, "window/workDoneProgress/create"), scans);

  // An exclude pattern changes the scope: a rescan.
  push(client, {{"exclude", Json::array({"gen/**"})}});
  client.request(6, "textDocument/colorPresentation");
  client.response(6);
  EXPECT_EQ(count(client, "window/workDoneProgress/create"), scans + 1);

  // A filelist replaces the watchers: the old registration goes, a new one watches the filelist too.
  dir.write("project.f", "rtl/other.sv\n");
  push(client, {{"filelist", dir.absolute("project.f")}});
  const Json unregistration = client.server_request("client/unregisterCapability");
  EXPECT_EQ(unregistration["params"]["unregisterations"][0]["id"], "tarvex-watched-files-0");
  const Json registration = client.server_request("client/registerCapability");
  EXPECT_EQ(registration["params"]["registrations"][0]["id"], "tarvex-watched-files-1");
  EXPECT_EQ(registration["params"]["registrations"][0]["registerOptions"]["watchers"][1]["globPattern"],
            dir.absolute("project.f"));
}

// The project file, the client's settings and waiver files of both select the findings of a document, and the
// project file's line length wins over the client's.
TEST(ServerSettings, TheProjectFileClientSettingsAndWaiverFilesSelectTheFindings) {
  const std::string long_line = "  // " + std::string(65, 'x') + "\n";
  support::TempDir dir({{".git/HEAD", ""},
                        {"tarvex.toml", "line-length = 60\n[lint]\nignore = [\"no-tabs\"]\nwaivers = [\"w.txt\"]\n"},
                        {"w.txt", "waive --rule=no-trailing-whitespace\n"},
                        {"client.txt", "waive --rule=line-length --location=a.sv\n"}});
  LanguageClient client;
  client.initialize({{"capabilities", {{"workspace", {{"configuration", true}}}}},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"}, {"id", configuration["id"]}, {"result", Json::array({{{"lineLength", 100}}})}});
  const std::string uri = file_uri(dir.absolute("a.sv"));
  client.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", uri},
                                           {"languageId", "systemverilog"},
                                           {"version", 1},
                                           {"text", "module m;\n\twire a;  \n" + long_line + "endmodule\n"}}}});
  const auto findings = [&] {
    std::vector<std::pair<int, std::string>> found;
    for (const Json& diagnostic : client.diagnostics_for(uri)) {
      found.emplace_back(diagnostic["range"]["start"]["line"], diagnostic.value("code", ""));
    }
    std::ranges::sort(found);
    return found;
  };
  using Found = std::vector<std::pair<int, std::string>>;
  // The project ignores `no-tabs` and waives trailing blanks; its 60 columns win over the client's 100.
  EXPECT_EQ(findings(), (Found{{0, "module-filename"}, {2, "line-length"}}));

  // A client's ignore list replaces the project's; its waiver file adds to the project's.
  push(client, {{"lineLength", 100},
                {"lint", {{"ignore", Json::array({"module-filename"})}, {"waivers", Json::array({"client.txt"})}}}});
  EXPECT_EQ(findings(), (Found{{1, "no-tabs"}}));
  client.shut_down();
}

TEST(ServerSettings, APullClientGetsNoPushesAndUnchangedOnlyWhenNothingChanged) {
  LanguageClient client;
  client.initialize({{"capabilities", {{"textDocument", {{"diagnostic", Json::object()}}}}}});
  const std::string uri = "file:///nowhere/pulled.sv";
  client.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", "module pulled;\n"}}}});
  client.request(2, "textDocument/diagnostic", {{"textDocument", {{"uri", uri}}}});
  const Json first = client.response(2)["result"];
  EXPECT_EQ(first["kind"], "full");
  EXPECT_FALSE(first["items"].empty());
  client.request(3, "textDocument/diagnostic",
                 {{"textDocument", {{"uri", uri}}}, {"previousResultId", first["resultId"]}});
  EXPECT_EQ(client.response(3)["result"]["kind"], "unchanged");
  push(client, {{"lint", {{"severity", {{"style", false}}}}}});
  client.request(4, "textDocument/diagnostic",
                 {{"textDocument", {{"uri", uri}}}, {"previousResultId", first["resultId"]}});
  EXPECT_EQ(client.response(4)["result"]["kind"], "full");
  EXPECT_EQ(count(client, "textDocument/publishDiagnostics"), 0);

  // A waiver file that cannot be read is told when the settings arrive, since lint runs never tell it.
  push(client, {{"lint", {{"waivers", Json::array({"/nowhere/missing.waive"})}}}});
  const Json told = client.wait_for(
      [](const Json& m) {
        return m.value("method", "") == "window/logMessage" &&
               m["params"]["message"].get<std::string>().starts_with("tarvex: tarvex.lint.waivers: ");
      },
      "the waiver file's problem");
  EXPECT_EQ(told["params"]["type"], 2);
}

}  // namespace
}  // namespace cli::server_settings
