// The language server on a project on disk: the index sees every file, and saved or changed files move the
// cross-file findings of the open documents.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_project {
namespace {

using testing::Contains;
using testing::Not;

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
std::string start(LanguageClient& client, const Project& project, bool log_files = false) {
  const Json capabilities = {
      {"window", {{"workDoneProgress", true}}},
      {"workspace", {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  client.initialize(workspace_params(project.root, project.storage, capabilities));
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}, {"logFiles", log_files}}}}})}});
  return client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of progress")["params"]["value"]["message"];
}

void stop(LanguageClient& client) { client.shut_down(); }

// Every value of the scan's progress, in the order the client received them.
std::vector<Json> progress_values(LanguageClient& client) {
  std::vector<Json> values;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "$/progress") values.push_back(message["params"]["value"]);
  }
  return values;
}

// Reports may wait a little for those after them, yet the client gets each file's report, in the order of the
// files, between the beginning and the end, from a cold start and from the cache alike.
TEST(ServerProject, TheFirstScanReportsEachFileInOrderBetweenItsBeginningAndItsEnd) {
  Project project;
  std::vector<Json> expected = {{{"kind", "begin"}, {"cancellable", false}, {"title", "Indexing Verilog workspace"}}};
  const char* const names[] = {"child.sv", "leaf0.sv", "leaf1.sv", "leaf2.sv", "top.sv"};
  for (int done = 1; done <= 5; ++done) {
    expected.push_back({{"kind", "report"},
                        {"cancellable", false},
                        {"message", std::to_string(done) + "/5  " + names[done - 1]},
                        {"percentage", done * 20}});
  }
  for (const char* const summary : {"5 files indexed", "5 files indexed, 5 from cache"}) {
    SCOPED_TRACE(summary);
    LanguageClient client;
    EXPECT_EQ(start(client, project), summary);
    expected.push_back({{"kind", "end"}, {"message", summary}});
    EXPECT_EQ(progress_values(client), expected);
    expected.pop_back();
    stop(client);
  }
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
  EXPECT_THAT(diagnostic_codes(first), Contains("unknown-port"));
  LanguageClient client;
  EXPECT_EQ(start(client, project), "5 files indexed, 5 from cache");
  client.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_EQ(client.diagnostics_for(top), first);
  stop(client);
}

// The cache decides per file: one file edited on disk and one damaged line cost two analyses, the rest is taken from
// the cache; a cache written by another version is read as empty.
TEST(ServerProject, TheCacheIsTrustedLineByLineAndAForeignHeaderStartsAfresh) {
  Project project;
  {
    LanguageClient client;
    EXPECT_EQ(start(client, project), "5 files indexed");
    stop(client);
  }
  const std::string cache = project.storage + "/index-cache";
  ASSERT_TRUE(std::filesystem::is_regular_file(cache));
  const auto rewrite_cache = [&](const std::function<void(std::vector<std::string>&)>& change) {
    std::ifstream in(cache, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    change(lines);
    std::ofstream out(cache, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
  };
  const auto analysed = [](LanguageClient& client) {
    std::vector<std::string> files;
    for (const Json& message : client.seen()) {
      if (message.value("method", "") != "window/logMessage") continue;
      const std::string text = message["params"]["message"];
      if (text.starts_with("indexing: ")) files.push_back(text.substr(text.rfind('/') + 1));
    }
    std::ranges::sort(files);
    return files;
  };

  project.write("link/rtl/leaf1.sv", "module leaf1(input a);\nendmodule\n");
  rewrite_cache([](std::vector<std::string>& lines) {
    const auto line = std::ranges::find_if(lines, [](const std::string& l) { return l.contains("leaf2.sv"); });
    ASSERT_NE(line, lines.end());
    (*line)[line->size() / 2] ^= 1;
  });
  {
    LanguageClient client;
    EXPECT_EQ(start(client, project, true), "5 files indexed, 3 from cache");
    EXPECT_EQ(analysed(client), (std::vector<std::string>{"leaf1.sv", "leaf2.sv"}));
    const std::string top = project.uri("rtl/top.sv");
    client.notify("textDocument/didOpen", open_params(top, Top));
    EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));
    stop(client);
  }

  rewrite_cache([](std::vector<std::string>& lines) { lines.front() = "tarvex-index-cache\t1\t1\t0.0.1"; });
  LanguageClient client;
  EXPECT_EQ(start(client, project, true), "5 files indexed");
  EXPECT_EQ(analysed(client).size(), 5u);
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
  EXPECT_THAT(diagnostic_codes(diagnostics), Not(Contains("unknown-port")));
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", child}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));
  stop(client);
}

// After the scan, with top.sv and then child.sv open, the ports typed unsaved into child's header make top's
// instance bind: its `unknown-port` goes. Returns the two URIs, child's first.
std::pair<std::string, std::string> type_ports_into_child(LanguageClient& client, const Project& project,
                                                          const std::string& ports) {
  EXPECT_EQ(start(client, project), "5 files indexed");
  const std::string child = project.uri("rtl/child.sv");
  const std::string top = project.uri("rtl/top.sv");
  client.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));
  client.notify("textDocument/didOpen", open_params(child, Child));
  client.diagnostics_for(child);
  const Json at = {{"line", 0}, {"character", 20}};
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", child}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"range", {{"start", at}, {"end", at}}}, {"text", ports}}})}});
  client.diagnostics_for(child);
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Not(Contains("unknown-port")));
  return {child, top};
}

// Typed after the scan, an unsaved edit reaches the other open documents' findings at once, as it would if the file
// had been saved.
TEST(ServerProject, AnUnsavedEditMovesTheFindingsOfTheOtherDocuments) {
  Project project;
  LanguageClient client;
  const auto [child, top] = type_ports_into_child(client, project, ", input b");

  // Closed unsaved, the file's own text counts again.
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", child}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));
  stop(client);
}

// A buffer that a lower threshold puts on the large-file path no longer feeds the index: its unsaved edit stops
// counting for the other documents.
TEST(ServerProject, ABufferThatBecomesLargeGivesTheIndexBackToTheFile) {
  Project project;
  LanguageClient client;
  const auto [child, top] = type_ports_into_child(client, project, ", input b, input c, input d");

  client.notify(
      "workspace/didChangeConfiguration",
      {{"settings",
        {{"tarvex", {{"index", {{"scope", "workspace"}, {"logFiles", false}}}, {"largeFile", {{"threshold", 50}}}}}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));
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
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port"));

  // The module gains the port on disk: a save of that file reindexes it alone.
  project.write("link/rtl/child.sv", "module child(input a, input b);\nendmodule\n");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 2}}})}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Not(Contains("unknown-port")));

  // Deleted, the module is unknown and nothing is said about its ports.
  std::filesystem::remove(project.root + "/rtl/child.sv");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 3}}})}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Not(Contains("unknown-port")));

  // Created again without the port: the finding is back, as a fresh server says.
  project.write("link/rtl/child.sv", Child);
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", project.uri("rtl/child.sv")}, {"type", 1}}})}});
  const Json after_events = client.diagnostics_for(top);
  EXPECT_THAT(diagnostic_codes(after_events), Contains("unknown-port"));
  stop(client);

  LanguageClient fresh;
  start(fresh, project);
  fresh.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_EQ(fresh.diagnostics_for(top), after_events);
  stop(fresh);
}

// Starts the client on the project, scans the whole workspace and opens `rtl/top.sv`; gives that file's URI.
std::string scan_and_open_top(LanguageClient& client, support::TempDir& project) {
  const Json capabilities = {{"window", {{"workDoneProgress", true}}}, {"workspace", {{"configuration", true}}}};
  client.initialize(workspace_params(project.absolute(""), project.absolute("storage"), capabilities));
  scan_whole_workspace(client);
  // A source made after the scan, which the look at the disk that the open owes finds and indexes: once that has
  // ended, no look of the open's is left to meet what the test changes next.
  project.write("rtl/spare.sv", "module spare; endmodule\n");
  const std::string top = file_uri(project.absolute("rtl/top.sv"));
  client.notify("textDocument/didOpen", open_params(top, project.read("rtl/top.sv")));
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the look's indexing");
  return top;
}

// A folder created, moved or deleted on disk: the editor names only the folder, in a file operation or as watched
// events, and the index follows the files below it as a fresh server would find them.
TEST(ServerProject, AFolderNamedInAFileNotificationStandsForTheFilesBelowIt) {
  const auto notification = [](const char* method, const Json& params) {
    return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  };
  const auto moved = [](support::TempDir& project) {
    std::filesystem::rename(project.absolute("lib"), project.absolute("lib2"));
  };
  struct Case {
    const char* name;
    bool leaf_at_start;  // lib/leaf.sv is there when the server starts
    std::function<void(support::TempDir&)> change;
    std::function<Json(const std::string& lib, const std::string& lib2)> told;
    const char* declared_in;  // where `leaf` is then, or none
  };
  const Case cases[] = {
      {"watched", true, moved,
       [&](const std::string& lib, const std::string& lib2) {
         return notification("workspace/didChangeWatchedFiles",
                             {{"changes", Json::array({{{"uri", lib}, {"type", 3}}, {{"uri", lib2}, {"type", 1}}})}});
       },
       "lib2/leaf.sv"},
      {"renamed", true, moved,
       [&](const std::string& lib, const std::string& lib2) {
         return notification("workspace/didRenameFiles",
                             {{"files", Json::array({{{"oldUri", lib}, {"newUri", lib2}}})}});
       },
       "lib2/leaf.sv"},
      {"deleted", true, [](support::TempDir& project) { std::filesystem::remove_all(project.absolute("lib")); },
       [&](const std::string& lib, const std::string&) {
         return notification("workspace/didDeleteFiles", {{"files", Json::array({{{"uri", lib}}})}});
       },
       nullptr},
      {"created", false, [](support::TempDir& project) { project.write("lib2/leaf.sv", "module leaf; endmodule\n"); },
       [&](const std::string&, const std::string& lib2) {
         return notification("workspace/didCreateFiles", {{"files", Json::array({{{"uri", lib2}}})}});
       },
       "lib2/leaf.sv"},
  };
  for (const Case& c : cases) {
    support::TempDir project({{"rtl/top.sv", "module top; leaf u_leaf (); endmodule\n"}});
    if (c.leaf_at_start) project.write("lib/leaf.sv", "module leaf; endmodule\n");
    LanguageClient client;
    const std::string top = scan_and_open_top(client, project);
    const Json before = client.ask("textDocument/definition", position_params(top, 0, 13));
    ASSERT_EQ(before.size(), c.leaf_at_start ? 1u : 0u) << c.name;

    c.change(project);
    client.send(c.told(file_uri(project.absolute("lib")), file_uri(project.absolute("lib2"))));
    client.wait_for(
        [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
        "the end of the scan that follows");
    std::vector<std::string> expected;
    if (c.declared_in) expected.push_back(file_uri(project.absolute(c.declared_in)));
    std::vector<std::string> definitions;
    for (const Json& place : client.ask("textDocument/definition", position_params(top, 0, 13))) {
      definitions.push_back(place["uri"]);
    }
    EXPECT_EQ(definitions, expected) << c.name;
    Json references = position_params(top, 0, 13);
    references["context"] = {{"includeDeclaration", true}};
    std::set<std::string> uris;
    for (const Json& place : client.ask("textDocument/references", references)) uris.insert(place["uri"]);
    // The uses of a module declared nowhere are not looked for.
    if (c.declared_in) expected.push_back(top);
    EXPECT_EQ(uris, std::set<std::string>(expected.begin(), expected.end())) << c.name;
    stop(client);
  }
}

// An editor that sends no file events: what a shell made, moved or deleted is seen by the look at the disk that the
// next open or save owes, and no answer meanwhile points into a file that is gone.
TEST(ServerProject, WithoutFileEventsTheIndexFollowsTheDiskAtEachOpenAndSave) {
  support::TempDir project({{"rtl/top.sv", "module top; leaf u_leaf (); endmodule\n"},
                            {"rtl/leaf.sv", "module leaf; endmodule\n"},
                            {"rtl/sub/notes.txt", "no sources here\n"}});
  LanguageClient client;
  const std::string top = scan_and_open_top(client, project);
  const auto uri = [&](const std::string& path) { return file_uri(project.absolute(path)); };
  // Where the definition of `leaf` and the workspace's symbols named `leaf` point.
  const auto defined_at = [&] {
    const Json found = client.ask("textDocument/definition", position_params(top, 0, 13));
    return found.empty() ? std::string("none") : found[0]["uri"].get<std::string>();
  };
  const auto symbols = [&] {
    std::vector<std::string> uris;
    for (const Json& symbol : client.ask("workspace/symbol", {{"query", "leaf"}})) {
      if (symbol["name"] == "leaf") uris.push_back(symbol["location"]["uri"]);
    }
    return uris;
  };
  ASSERT_EQ(defined_at(), uri("rtl/leaf.sv"));
  // Where `leaf` is defined once the look at the disk that a save owes has ended: asked again after each further
  // publication of top.sv, the save's own first, then the look's; at once when the look an earlier open owed, which
  // may end after the disk changed, found the change first.
  const auto once_looked = [&](std::size_t from, const std::string& want) {
    for (std::size_t published = 1; published <= 3; ++published) {
      client.published_since(from, top, published);
      if (defined_at() == want) break;
    }
    return defined_at();
  };

  // Moved in a shell into a folder that held no source: nothing points at the old path, and the next save finds
  // the new one.
  std::filesystem::rename(project.absolute("rtl/leaf.sv"), project.absolute("rtl/sub/leaf2.sv"));
  EXPECT_EQ(defined_at(), "none");
  EXPECT_EQ(symbols(), std::vector<std::string>{});
  EXPECT_EQ(client.ask("textDocument/hover", position_params(top, 0, 13)), Json());
  std::size_t from = client.seen().size();
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", top}}}});
  EXPECT_EQ(once_looked(from, uri("rtl/sub/leaf2.sv")), uri("rtl/sub/leaf2.sv"));
  EXPECT_EQ(symbols(), std::vector<std::string>{uri("rtl/sub/leaf2.sv")});

  // Deleted, then made anew in a shell and opened: at once the project's, for the other files and the symbols.
  std::filesystem::remove(project.absolute("rtl/sub/leaf2.sv"));
  project.write("rtl/made.sv", "module leaf; endmodule\n");
  client.notify("textDocument/didOpen", open_params(uri("rtl/made.sv"), project.read("rtl/made.sv")));
  EXPECT_EQ(defined_at(), uri("rtl/made.sv"));
  EXPECT_EQ(symbols(), std::vector<std::string>{uri("rtl/made.sv")});
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri("rtl/made.sv")}}}});

  // Deleted, and written anew under another name that no editor opened: found by the look at the next save.
  std::filesystem::remove(project.absolute("rtl/made.sv"));
  project.write("rtl/leaf3.sv", "module leaf; endmodule\n");
  from = client.seen().size();
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", top}}}});
  EXPECT_EQ(once_looked(from, uri("rtl/leaf3.sv")), uri("rtl/leaf3.sv"));
  EXPECT_EQ(symbols(), std::vector<std::string>{uri("rtl/leaf3.sv")});
  stop(client);
}

// A file replaced in a shell by a new one renamed over it, as `sed -i`, `git checkout` and generators replace it, is
// read again by the look at the disk that the next save of any document owes, in either scope.
TEST(ServerProject, WithoutFileEventsAFileReplacedInAShellIsReadAgainAtTheNextSave) {
  for (const char* scope : {"workspace", "folder"}) {
    support::TempDir project(
        {{"rtl/top.sv", "module top; leaf u_leaf (); endmodule\n"}, {"rtl/leaf.sv", "module leaf; endmodule\n"}});
    LanguageClient client;
    client.initialize(workspace_params(project.absolute(""), project.absolute("storage"),
                                       {{"workspace", {{"configuration", true}}}}));
    const Json configuration = client.server_request("workspace/configuration");
    client.send(
        {{"jsonrpc", "2.0"}, {"id", configuration["id"]}, {"result", Json::array({{{"index", {{"scope", scope}}}}})}});
    const std::string top = file_uri(project.absolute("rtl/top.sv"));
    client.notify("textDocument/didOpen", open_params(top, project.read("rtl/top.sv")));
    // The line the definition of `leaf` is on; -1 when there is none.
    const auto defined_on = [&] {
      const Json found = client.ask("textDocument/definition", position_params(top, 0, 13));
      return found.empty() ? -1 : found[0]["range"]["start"]["line"].get<int>();
    };
    ASSERT_EQ(defined_on(), 0) << scope;

    project.write("rtl/leaf.sv.new",
                  "// one\n// two\n// three\n// four\n// five\nmodule leaf; endmodule\nmodule leaf_extra; endmodule\n");
    std::filesystem::rename(project.absolute("rtl/leaf.sv.new"), project.absolute("rtl/leaf.sv"));
    // Asked after the save's own publication, then after the look's, unless the look an earlier open owed saw it.
    const std::size_t from = client.seen().size();
    client.notify("textDocument/didSave", {{"textDocument", {{"uri", top}}}});
    for (std::size_t published = 1; published <= 2 && defined_on() != 5; ++published) {
      client.published_since(from, top, published + 1);
    }
    EXPECT_EQ(defined_on(), 5) << scope;
    const Json extra = client.ask("workspace/symbol", {{"query", "leaf_extra"}});
    ASSERT_EQ(extra.size(), 1u) << scope << extra;
    EXPECT_EQ(extra[0]["location"]["uri"], file_uri(project.absolute("rtl/leaf.sv"))) << scope;
    client.shut_down();
  }
}

// The look at the disk that a save owes stands not between the save and its publication: it follows, and what it
// finds is published unasked.
TEST(ServerProject, WithoutFileEventsTheLookAtTheDiskFollowsTheSavesPublication) {
  Project project;
  LanguageClient client;
  client.initialize(
      workspace_params(project.root, project.storage,
                       {{"window", {{"workDoneProgress", true}}}, {"workspace", {{"configuration", true}}}}));
  scan_whole_workspace(client);
  const std::string top = project.uri("rtl/top.sv");
  // A source made after the scan, which the look that the open owes finds and publishes: so that look has ended
  // before the file below changes.
  project.write("link/rtl/spare.sv", "module spare;\nendmodule\n");
  client.notify("textDocument/didOpen", open_params(top, Top));
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port")) << "the open's own";
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port")) << "its look's";

  project.write("link/rtl/child.sv.new", "module child(input a, input b);\nendmodule\n");
  std::filesystem::rename(project.root + "/rtl/child.sv.new", project.root + "/rtl/child.sv");
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", top}}}});
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Contains("unknown-port")) << "the save's own";
  EXPECT_THAT(diagnostic_codes(client.diagnostics_for(top)), Not(Contains("unknown-port"))) << "the look's";
  stop(client);
}

// An editor that registered for file events is told by them what changed on disk: a save looks at no folder.
TEST(ServerProject, WithFileEventsASaveLooksAtNoFolder) {
  support::TempDir project({{"rtl/top.sv", "module top; leaf u_leaf (); endmodule\n"},
                            {"rtl/leaf.sv", "module leaf; endmodule\n"},
                            {"rtl/sub/notes.txt", "no sources here\n"}});
  LanguageClient client;
  client.initialize(workspace_params(
      project.absolute(""), project.absolute("storage"),
      {{"window", {{"workDoneProgress", true}}},
       {"workspace", {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}));
  scan_whole_workspace(client);
  const std::string top = file_uri(project.absolute("rtl/top.sv"));
  client.notify("textDocument/didOpen", open_params(top, project.read("rtl/top.sv")));
  const auto defined_at = [&] {
    const Json found = client.ask("textDocument/definition", position_params(top, 0, 13));
    return found.empty() ? std::string("none") : found[0]["uri"].get<std::string>();
  };
  ASSERT_EQ(defined_at(), file_uri(project.absolute("rtl/leaf.sv")));

  std::filesystem::rename(project.absolute("rtl/leaf.sv"), project.absolute("rtl/sub/leaf2.sv"));
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", top}}}});
  EXPECT_EQ(defined_at(), "none");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", file_uri(project.absolute("rtl/leaf.sv"))}, {"type", 3}},
                                          {{"uri", file_uri(project.absolute("rtl/sub/leaf2.sv"))}, {"type", 1}}})}});
  EXPECT_EQ(defined_at(), file_uri(project.absolute("rtl/sub/leaf2.sv")));
  client.shut_down();
}

// An editor may name a buffer by a path far deeper than any on disk; each directory above it is looked at once.
TEST(ServerProject, ABufferOfAVeryDeepPathIsServed) {
  const Project project;
  LanguageClient client;
  start(client, project);
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "a/";
  const std::string uri = project.uri(deep + "x.sv");
  client.notify("textDocument/didOpen", open_params(uri, "module deep;\nendmodule\n"));
  const Json symbols = client.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0]["name"], "deep");
  EXPECT_TRUE(client.diagnostics_for(uri).is_array());
  stop(client);
}

}  // namespace
}  // namespace cli::server_project
