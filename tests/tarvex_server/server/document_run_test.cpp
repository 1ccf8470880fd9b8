// A rename applied by the editor to many files: each is opened, changed and saved, and the next request is answered
// after the work of one pass over the open documents, not one pass for each message.
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/server.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::server::document_run {
namespace {

constexpr int Users = 24;

std::string user(int number, std::string_view leaf) {
  // The blanks after `q` are a finding of every user, before and after the rename.
  return fmt::format("module user{0};\n  logic q;  \n  {1} u_{1}(.d(q));\nendmodule\n", number, leaf);
}

// leaf.sv, instantiated by every user, and as many files again that name nothing of them.
void write_project(const support::TempDir& dir) {
  dir.write("rtl/leaf.sv", "module leaf(input logic d);\nendmodule\n");
  for (int number = 0; number < Users; ++number) {
    dir.write(fmt::format("rtl/user{}.sv", number), user(number, "leaf"));
    dir.write(fmt::format("rtl/other{}.sv", number), fmt::format("module other{};\nendmodule\n", number));
  }
}

struct Editor {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server;

  // The whole workspace, else the folders of the open files, each by itself.
  enum class Scope : std::uint8_t { Workspace, OpenFolders };

  explicit Editor(const support::TempDir& dir, Scope scope = Scope::Workspace)
      : server(Connection{out.first, in.second}, in.second, Handover{.roots = {base::Path(dir.absolute(""))}}) {
    ClientSettings settings;
    settings.scope_is_workspace = scope == Scope::Workspace;
    settings.scope_depth = 0;
    settings.persist = false;
    server.apply_settings(settings);
    server.scan_series();
    taken();
  }

  // Each message in a batch of its own, as a server that keeps up with the editor takes them.
  void send(Message message) { EXPECT_TRUE(server.process_batch({std::move(message)})); }
  // As `send`, but the messages after it wait in the server's queue while it is served, as they do when the editor
  // sends faster than the server takes them.
  std::vector<Message> queued;
  void serve_queued() {
    for (Message& message : std::exchange(queued, {})) in.first.send(std::move(message));
    for (auto message = in.second.try_recv(); message; message = in.second.try_recv()) send(std::move(*message));
  }

  // Where the messages go: served at once, or queued for `serve_queued`.
  bool queueing = false;
  void put(Message message) {
    if (queueing) {
      queued.push_back(std::move(message));
    } else {
      send(std::move(message));
    }
  }

  void open(const std::string& uri, const std::string& text) {
    put(Notification{
        "textDocument/didOpen",
        Json{{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 0}, {"text", text}}}}});
  }
  void change(const std::string& uri, const std::string& text) {
    put(Notification{"textDocument/didChange", Json{{"textDocument", {{"uri", uri}, {"version", 1}}},
                                                    {"contentChanges", Json::array({{{"text", text}}})}}});
  }
  void save(const std::string& uri) {
    put(Notification{"textDocument/didSave", Json{{"textDocument", {{"uri", uri}}}}});
  }
  // The editor has been quiet for a moment.
  void quiet() {
    server.flush_dirty();
    server.end_document_run();
  }
  // At the instance's module name, after its first letter.
  void ask(const std::string& method, const std::string& uri) {
    put(Request{RequestId(7), method,
                Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 3}}}}});
  }
  void hover(const std::string& uri) { ask("textDocument/hover", uri); }

  struct Taken {
    int publications = 0;
    int published_before_answer = 0;
    std::map<std::string, int> published_after_answer;  // how often each document was
    std::map<std::string, Json> last;                   // the diagnostics each document was last sent
    std::optional<Json> answer;
  };
  Taken taken() {
    Taken seen;
    for (auto message = out.second.try_recv(); message; message = out.second.try_recv()) {
      if (const auto* response = std::get_if<Response>(&*message); response && response->outcome) {
        seen.answer = *response->outcome;
      }
      const auto* notification = std::get_if<Notification>(&*message);
      if (!notification || notification->method != "textDocument/publishDiagnostics") continue;
      ++seen.publications;
      const Json params = protocol::readable(notification->params);
      const std::string uri = params["uri"].get<std::string>();
      seen.answer ? ++seen.published_after_answer[uri] : ++seen.published_before_answer;
      seen.last[uri] = params["diagnostics"];
    }
    return seen;
  }
};

std::string uri_of(const support::TempDir& dir, const std::string& path) {
  return protocol::uri::path_to_uri(base::Path(dir.absolute(path)))->text();
}

// The texts of the project's files after `leaf` is renamed `cell`, by path.
std::vector<std::pair<std::string, std::string>> renamed_texts() {
  std::vector<std::pair<std::string, std::string>> renamed = {
      {"rtl/leaf.sv", "module cell(input logic d);\nendmodule\n"}};
  for (int number = 0; number < Users; ++number)
    renamed.emplace_back(fmt::format("rtl/user{}.sv", number), user(number, "cell"));
  return renamed;
}

// What an editor applying the rename sends: each file opened and changed, then each written and saved.
void apply_rename(Editor& editor, const support::TempDir& dir,
                  const std::vector<std::pair<std::string, std::string>>& renamed) {
  for (const auto& [path, text] : renamed) {
    editor.open(uri_of(dir, path), dir.read(path));
    editor.change(uri_of(dir, path), text);
  }
  for (const auto& [path, text] : renamed) {
    dir.write(path, text);
    editor.save(uri_of(dir, path));
  }
}

TEST(DocumentRun, ARenameAppliedAndSavedIsPublishedOnceForTheRun) {
  support::TempDir dir;
  write_project(dir);
  Editor editor(dir);
  const std::vector<std::pair<std::string, std::string>> renamed = renamed_texts();

  const WorkDone before = editor.server.work;
  apply_rename(editor, dir, renamed);
  editor.hover(uri_of(dir, "rtl/user0.sv"));
  const Editor::Taken run = editor.taken();
  ASSERT_TRUE(run.answer);
  EXPECT_THAT(run.answer->dump(), testing::HasSubstr("declared in `leaf.sv:1`"));
  // Each document as it is opened and as its change is analysed, then every one once for the run: one publication
  // of each open document for each message would be about the square of their number.
  const int documents = static_cast<int>(renamed.size());
  EXPECT_LE(run.publications, 3 * documents);
  // Each file is analysed once, with its new text, but the first, which is analysed as it opens; the buffers are
  // indexed together. Analysing each text the editor sends, and indexing each, would be twice as many of each.
  const WorkDone work = editor.server.work;
  EXPECT_LE(work.analyses - before.analyses, static_cast<std::uint64_t>(documents) + 1);
  EXPECT_LE(work.index_updates - before.index_updates, 3U);
  // What is saved is what the buffers say, and the index holds that already.
  EXPECT_EQ(work.files_reindexed, before.files_reindexed);

  // What each document shows is what it shows when the renamed files are opened afresh.
  Editor fresh(dir);
  for (const auto& [path, text] : renamed) fresh.open(uri_of(dir, path), text);
  fresh.hover(uri_of(dir, "rtl/user0.sv"));
  const Editor::Taken afresh = fresh.taken();
  ASSERT_EQ(afresh.last.size(), renamed.size());
  EXPECT_EQ(run.last, afresh.last);
  EXPECT_EQ(run.answer, afresh.answer);
  EXPECT_THAT(run.last.at(uri_of(dir, "rtl/user0.sv")).dump(), testing::HasSubstr("trailing"));
}

// The request after a burst that the editor sends faster than the server takes it reads the buffers and the index,
// and waits for nothing else: every diagnostic the burst owes follows the answer, each document's once. A completion
// reads the candidates, which are brought up to date for it.
TEST(DocumentRun, TheAnswerAfterABurstComesBeforeWhatTheBurstOwes) {
  struct Case {
    std::string method;
    std::string answer_names;  // the renamed module, from the index or from the candidates
  };
  for (const Case& asked :
       {Case{"textDocument/hover", "declared in `leaf.sv:1`"}, Case{"textDocument/completion", "module — leaf.sv"}}) {
    SCOPED_TRACE(asked.method);
    support::TempDir dir;
    write_project(dir);
    Editor editor(dir);
    const std::vector<std::pair<std::string, std::string>> renamed = renamed_texts();

    editor.queueing = true;
    apply_rename(editor, dir, renamed);
    editor.ask(asked.method, uri_of(dir, "rtl/user0.sv"));
    const WorkDone before = editor.server.work;
    editor.serve_queued();
    const Editor::Taken run = editor.taken();

    ASSERT_TRUE(run.answer);
    EXPECT_THAT(run.answer->dump(), testing::HasSubstr(asked.answer_names));
    // Only the first document, opened while it was the only one, is published before the answer; publishing each
    // document as its messages are served, and every one again for the saves, would be twice their number.
    EXPECT_LE(run.published_before_answer, 1);
    std::map<std::string, int> once;
    for (const auto& [path, text] : renamed) once[uri_of(dir, path)] = 1;
    EXPECT_EQ(run.published_after_answer, once);
    EXPECT_LE(editor.server.work.analyses - before.analyses, renamed.size() + 1);

    // What each document shows, and the answer, are those of the renamed files opened afresh.
    Editor fresh(dir);
    for (const auto& [path, text] : renamed) fresh.open(uri_of(dir, path), text);
    fresh.ask(asked.method, uri_of(dir, "rtl/user0.sv"));
    const Editor::Taken afresh = fresh.taken();
    EXPECT_EQ(run.last, afresh.last);
    EXPECT_EQ(run.answer, afresh.answer);
  }
}

// Where the scope is the folders of the open files, a rename over files of folders not yet in it widens it once.
TEST(DocumentRun, ARunOverFilesInNewFoldersWidensTheScopeOnce) {
  constexpr int Blocks = 4;
  support::TempDir dir;
  dir.write("rtl/leaf.sv", "module leaf(input logic d);\nendmodule\n");
  for (int number = 0; number < Blocks; ++number) {
    dir.write(fmt::format("blk{}/user.sv", number), user(number, "leaf"));
    dir.write(fmt::format("blk{}/other.sv", number), fmt::format("module other{};\nendmodule\n", number));
  }
  Editor editor(dir, Editor::Scope::OpenFolders);
  const std::string leaf = uri_of(dir, "rtl/leaf.sv");
  editor.open(leaf, dir.read("rtl/leaf.sv"));
  editor.quiet();
  editor.taken();
  const std::uint64_t widened = editor.server.work.widenings;

  // The rename begins in the file it was asked in, then opens and changes each file that uses the module.
  editor.change(leaf, "module cell(input logic d);\nendmodule\n");
  for (int number = 0; number < Blocks; ++number) {
    const std::string path = fmt::format("blk{}/user.sv", number);
    editor.open(uri_of(dir, path), dir.read(path));
    editor.change(uri_of(dir, path), user(number, "cell"));
  }
  editor.hover(uri_of(dir, "blk0/user.sv"));
  const Editor::Taken run = editor.taken();
  EXPECT_EQ(editor.server.work.widenings - widened, 1U);
  ASSERT_TRUE(run.answer);
  EXPECT_THAT(run.answer->dump(), testing::HasSubstr("declared in `leaf.sv:1`"));
  // The folders opened are in the index, with what their files declare.
  for (int number = 0; number < Blocks; ++number) {
    EXPECT_TRUE(editor.server.workspace.index_file_id(base::Path(dir.absolute(fmt::format("blk{}/other.sv", number)))));
  }
}

}  // namespace
}  // namespace tarvex_server::server::document_run
