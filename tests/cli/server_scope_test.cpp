// Which files the server indexes: the folders around the open documents, widened when one opens far away, without
// what `.gitignore` leaves out, and once each through a link cycle.
#include <filesystem>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli {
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

  client.request(9, "shutdown", nullptr);
  client.response(9);
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
}

}  // namespace
}  // namespace cli
