// Which files the server indexes: the folders around the open documents, widened when one opens far away, without
// what `.gitignore` leaves out, and once each through a link cycle.
#include <filesystem>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_scope {
namespace {

Json end_of(LanguageClient& client, const std::string& token) {
  return client.wait_for(
      [&](const Json& m) {
        return m.value("method", "") == "$/progress" && m["params"]["token"] == token &&
               m["params"]["value"]["kind"] == "end";
      },
      "the end of progress")["params"]["value"];
}

void open(LanguageClient& client, const std::string& uri, const std::string& text) {
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
}

TEST(ServerScope, TheFolderScopeWidensAndHoldsToIgnoreFilesAndLinks) {
  support::TempDir dir({{".git/HEAD", ""},
                        {"x/.gitignore", "skipme/\n"},
                        {"x/y/z/one.sv", "module one;\nendmodule\n"},
                        {"x/y/two.sv", "module two;\nendmodule\n"},
                        {"x/skipme/skipped.sv", "module skipped;\nendmodule\n"},
                        {"p/q/r/far.sv", "module far;\nendmodule\n"},
                        {"p/other.sv", "module other;\nendmodule\n"}});
  std::filesystem::create_directory_symlink(dir.absolute("x"), dir.absolute("x/y/loop"));
  LanguageClient client;
  client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  // Nothing is open yet: the folder scope holds nothing.
  EXPECT_EQ(end_of(client, "tarvex-index-0")["message"], "0 files indexed");

  // Two levels above the document, never above the root: `x`, without the ignored folder, and once through the loop.
  open(client, file_uri(dir.absolute("x/y/z/one.sv")), "module one;\nendmodule\n");
  EXPECT_EQ(end_of(client, "tarvex-index-1")["message"], "2 files indexed");

  // A document far away widens the scope by its own folders; what was indexed stays.
  open(client, file_uri(dir.absolute("p/q/r/far.sv")), "module far;\nendmodule\n");
  EXPECT_EQ(end_of(client, "tarvex-index-2")["message"], "4 files indexed");

  // One just below the root of the file system widens by its own folder, never by the whole machine.
  open(client, "file:///tarvex-nowhere/lone.sv", "module lone;\nendmodule\n");
  EXPECT_EQ(end_of(client, "tarvex-index-3")["message"], "5 files indexed");

  client.shut_down();
}

// Starts a workspace-scope server on `dir` with the document open before the settings arrive, and gives the
// settings; answers the message that ends the first scan.
Json first_scan(LanguageClient& client, const support::TempDir& dir, const std::string& uri, const std::string& text,
                Json settings) {
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute(".git/cache"), {{"configuration", true}}));
  const Json configuration = client.server_request("workspace/configuration");
  open(client, uri, text);
  settings["index"] = {{"scope", "workspace"}};
  client.send({{"jsonrpc", "2.0"}, {"id", configuration["id"]}, {"result", Json::array({settings})}});
  return end_of(client, "tarvex-index-0");
}

std::vector<std::string> codes(const Json& diagnostics) {
  std::vector<std::string> found;
  for (const Json& diagnostic : diagnostics) found.push_back(diagnostic.value("code", diagnostic["message"]));
  return found;
}

// With a filelist in force even the very first scan, with a document open three folders down, indexes only the
// listed files and resolves includes through its `+incdir+`; an unreadable one is told, and the workspace is
// indexed instead, without what `exclude` leaves out.
TEST(ServerScope, AFilelistDecidesTheFirstScanAndAnUnreadableOneIsTold) {
  const char* const Top = "`include \"defs.svh\"\nmodule top;\n  child u(.b(`W));\nendmodule\n";
  support::TempDir dir({{".git/HEAD", ""},
                        {"project.f", "+incdir+inc\nrtl/deep/er/top.sv\nrtl/child.sv\n"},
                        {"inc/defs.svh", "`define W 1'b0\n"},
                        {"rtl/deep/er/top.sv", Top},
                        {"rtl/child.sv", "module child(input a);\nendmodule\n"},
                        {"rtl/deep/er/unlisted.sv", "module unlisted;\nendmodule\n"},
                        {"gen/generated.sv", "module generated;\nendmodule\n"}});
  const std::string top = file_uri(dir.absolute("rtl/deep/er/top.sv"));
  {
    LanguageClient client;
    EXPECT_EQ(first_scan(client, dir, top, Top, {{"filelist", "project.f"}})["message"], "2 files indexed");
    // The last publication after the scan: the child is known, the macro comes through the include directory.
    client.request(5, "textDocument/colorPresentation");
    client.response(5);
    Json diagnostics;
    for (const Json& message : client.seen()) {
      if (message.value("method", "") == "textDocument/publishDiagnostics")
        diagnostics = message["params"]["diagnostics"];
    }
    EXPECT_EQ(codes(diagnostics), std::vector<std::string>{"unknown-port"});
    client.shut_down();
  }
  std::filesystem::remove_all(dir.absolute(".git/cache"));
  LanguageClient client;
  const Json end = first_scan(client, dir, top, Top, {{"filelist", "missing.f"}, {"exclude", Json::array({"gen"})}});
  EXPECT_EQ(end["message"], "4 files indexed");
  const Json told = client.notification("window/showMessage");
  EXPECT_EQ(told["params"]["type"], 2);
  EXPECT_THAT(told["params"]["message"].get<std::string>(),
              testing::AllOf(testing::StartsWith("tarvex: "), testing::HasSubstr("missing.f"),
                             testing::EndsWith(" — indexing the workspace instead")));
  client.shut_down();
}

// A link back up the tree, or to `/`, would index the machine; a link elsewhere is followed.
TEST(ServerScope, ALinkToADirectoryAboveIsNotWalked) {
  const support::TempDir dir{{"ws/.git/HEAD", ""},
                             {"ws/a.sv", "module a_mod; endmodule\n"},
                             {"ws/sub/b.sv", "module b_mod; endmodule\n"},
                             {"sibling/s.sv", "module sibling_mod; endmodule\n"},
                             {"lib/l.sv", "module lib_mod; endmodule\n"}};
  dir.link("ws/slash", "/");
  dir.link("ws/sub/up", "../..");
  dir.link("ws/lib", "../lib");
  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute("ws"), dir.absolute("storage"), {{"configuration", true}}));
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  const Json end = client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
  EXPECT_EQ(end["params"]["value"]["message"], "3 files indexed");
  EXPECT_EQ(client.ask("workspace/symbol", {{"query", "sibling_mod"}}), Json::array());
  EXPECT_EQ(client.ask("workspace/symbol", {{"query", "lib_mod"}}).size(), 1u);
  client.shut_down();
}

}  // namespace
}  // namespace cli::server_scope
