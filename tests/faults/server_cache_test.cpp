// The language server killed while it appends to its index cache, a write cut in half included: the next start
// reads what the cache holds, and answers as a server that never had a cache.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "tests/cli/language_client.hpp"
#include "tests/faults/faults.hpp"

namespace faults {
namespace {

using cli::Json;
using cli::LanguageClient;

const char* const Child = "module child(input a);\nendmodule\n";
const char* const Top = "module top;\n  wire w;\n  child u(.b(w));\nendmodule\n";

struct Project : support::TempDir {
  Project() : support::TempDir({{".git/HEAD", ""}, {"rtl/child.sv", Child}, {"rtl/top.sv", Top}}) {
    for (int i = 0; i < 6; ++i) {
      write("rtl/leaf" + std::to_string(i) + ".sv", "module leaf" + std::to_string(i) + "(input x);\nendmodule\n");
    }
  }
  std::string uri(const std::string& relative) const { return cli::file_uri(absolute(relative)); }
};

// Starts a server that indexes the whole project and keeps its cache in `storage`.
void start(LanguageClient& client, const Project& project, const std::string& storage) {
  client.initialize(
      {{"capabilities", {{"window", {{"workDoneProgress", true}}}, {"workspace", {{"configuration", true}}}}},
       {"rootUri", project.uri("")},
       {"initializationOptions", {{"storagePath", storage}}}});
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
}

void wait_for_scan(LanguageClient& client) {
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
}

// What the user sees of the project: the open file's findings, where its instance leads and what a leaf offers.
// `client` keeps what the server said.
Json answers(LanguageClient& client, const Project& project, const std::string& storage) {
  start(client, project, storage);
  wait_for_scan(client);
  const std::string top = project.uri("rtl/top.sv");
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", top}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Top}}}});
  Json seen = {{"diagnostics", client.diagnostics_for(top)}};
  const Json at_child = {{"textDocument", {{"uri", top}}}, {"position", {{"line", 2}, {"character", 3}}}};
  seen["definition"] = client.ask("textDocument/definition", at_child);
  seen["references"] = client.ask("textDocument/references", {{"textDocument", {{"uri", top}}},
                                                              {"position", {{"line", 2}, {"character", 3}}},
                                                              {"context", {{"includeDeclaration", true}}}});
  client.shut_down();
  return seen;
}

Json answers(const Project& project, const std::string& storage) {
  LanguageClient client;
  return answers(client, project, storage);
}

TEST(ServerCache, AKillDuringAnAppendCostsOnlyTime) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  Project project;
  long total = 0;
  {
    const Environment tracing = counted(project.absolute("first"), project.absolute("count"));
    LanguageClient client;
    start(client, project, project.absolute("first"));
    wait_for_scan(client);
    client.shut_down();
    EXPECT_EQ(client.exit_code(), 0);
    std::ifstream(project.absolute("count")) >> total;
  }
  ASSERT_GE(total, 5);

  // A cache made before the child gained its port, killed in each of its writes, and then the port added.
  const std::string grown = "module child(input a, input b);\nendmodule\n";
  std::vector<std::string> storages;
  for (const long moment : moments(total, 8, 12)) {
    const std::string storage = project.absolute("killed" + std::to_string(moment));
    project.write("rtl/child.sv", Child);
    const Environment tracing = killed_at(moment, storage, true);
    LanguageClient client;
    start(client, project, storage);
    EXPECT_EQ(client.exit_code(), 128 + SIGKILL) << "moment " << moment << " of " << total;
    storages.push_back(storage);
  }
  for (const std::string& child : {std::string(Child), grown}) {
    project.write("rtl/child.sv", child);
    const Json fresh = answers(project, project.absolute("fresh" + std::to_string(child.size())));
    EXPECT_FALSE(fresh["diagnostics"].empty() && child == Child) << fresh.dump();
    for (const std::string& storage : storages) {
      SCOPED_TRACE(storage);
      EXPECT_EQ(answers(project, storage), fresh);
    }
  }
}

// The names of the image's temporary files in `storage`.
std::vector<std::string> image_temporaries(const std::string& storage) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(storage)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(".index-image.") && name.ends_with(".tarvex-tmp")) names.push_back(name);
  }
  return names;
}

// A server killed while it writes its index image leaves the image's temporary file; the next start removes it once
// it is older than any write takes, and leaves the one that another server writes now.
TEST(ServerCache, AKillWhileTheImageIsWrittenLeavesNoTemporaryForLong) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  Project project;
  const std::string storage = project.absolute("cache");
  const std::string image = storage + "/.index-image.";
  long total = 0;
  {
    const Environment tracing = counted(image, project.absolute("count"));
    LanguageClient client;
    start(client, project, storage);
    wait_for_scan(client);
    client.shut_down();
    std::ifstream(project.absolute("count")) >> total;
  }
  // Creating it, writing it and renaming it over the image.
  ASSERT_GE(total, 3);
  std::filesystem::remove_all(storage);
  {
    const Environment tracing = killed_at(total - 1, image, true);
    LanguageClient client;
    start(client, project, storage);
    EXPECT_EQ(client.exit_code(), 128 + SIGKILL);
  }
  const std::vector<std::string> left = image_temporaries(storage);
  ASSERT_EQ(left.size(), 1u);
  // As the killed server's file is once ten minutes have passed, and one that a live server writes meanwhile.
  const std::string dead = storage + "/" + left[0];
  const std::string live = storage + "/.index-image.4194305.0.tarvex-tmp";
  std::filesystem::copy_file(dead, live);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(dead, now - std::chrono::minutes(11));
  std::filesystem::last_write_time(live, now - std::chrono::minutes(1));

  LanguageClient client;
  start(client, project, storage);
  wait_for_scan(client);
  client.shut_down();
  EXPECT_EQ(image_temporaries(storage), std::vector<std::string>{".index-image.4194305.0.tarvex-tmp"});
  EXPECT_TRUE(std::filesystem::is_regular_file(storage + "/index-image"));
}

// A FIFO, a device or a directory in the place of a cache file would hold the server in an open, read for ever or be
// replaced. Each is read as a missing file, said once, and left as it was.
TEST(ServerCache, ACacheFileThatIsNoRegularFileIsReadAsMissing) {
  Project project;
  const Json fresh = answers(project, project.absolute("fresh"));
  const std::pair<std::string, std::function<void(const std::string&)>> kinds[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"device", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }},
      {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const std::string name : {"index-cache", "index-image"}) {
    for (const auto& [kind, make] : kinds) {
      SCOPED_TRACE(name + " as a " + kind);
      // A cache of every file, so that a start reads the image too.
      const std::string storage = project.absolute(name + "-" + kind);
      answers(project, storage);
      const std::string place = storage + "/" + name;
      std::filesystem::remove(place);
      make(place);
      const auto status = std::filesystem::symlink_status(place).type();
      LanguageClient client;
      EXPECT_EQ(answers(client, project, storage), fresh);
      const auto said = std::ranges::count_if(client.seen(), [&](const Json& message) {
        return message.value("method", "") == "window/logMessage" &&
               message["params"]["message"] ==
                   "tarvex: " + place + " is not a regular file; the index cache is read without it";
      });
      EXPECT_EQ(said, 1);
      EXPECT_EQ(std::filesystem::symlink_status(place).type(), status);
    }
  }
}

}  // namespace
}  // namespace faults
