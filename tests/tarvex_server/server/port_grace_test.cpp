#include <gmock/gmock.h>

#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

using namespace std::chrono_literals;

// An instance whose second connection is being typed, with a parse error inside it, and a mistake of its own after
// the next item, where the parser is in step again.
constexpr std::string_view TopText =
    "module top;\n  sub u (.a(x), .b(y +), .c(z));  logic k;  assign w = v +;\nendmodule\n";

struct GraceServer {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server{Connection{out.first, in.second}, in.second, Handover{}};
  const std::string uri = "file:///p/top.sv";
  const std::string other = "file:///p/other.sv";

  GraceServer() {
    open(uri, std::string(TopText));
    open(other, "module other;\nendmodule\n");
    published();
  }
  void open(const std::string& at, std::string text) {
    EXPECT_TRUE(server.process_batch({Notification{
        "textDocument/didOpen",
        Json{{"textDocument", {{"uri", at}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}}}}));
  }
  // Inserts `inserted` at a 0-based line and column of a document.
  void type(const std::string& at, std::uint32_t line, std::uint32_t column, const std::string& inserted) {
    const Json position = {{"line", line}, {"character", column}};
    EXPECT_TRUE(server.process_batch({Notification{
        "textDocument/didChange",
        Json{{"textDocument", {{"uri", at}, {"version", 2}}},
             {"contentChanges",
              Json::array({{{"range", {{"start", position}, {"end", position}}}, {"text", inserted}}})}}}}));
  }
  // The start columns on line 1 of the diagnostics last published for `uri`; none when nothing was published.
  std::optional<std::vector<std::uint32_t>> published() {
    std::optional<std::vector<std::uint32_t>> columns;
    for (auto message = out.second.try_recv(); message; message = out.second.try_recv()) {
      const auto* notification = std::get_if<Notification>(&*message);
      if (!notification || notification->method != "textDocument/publishDiagnostics" ||
          notification->params["uri"] != uri)
        continue;
      columns.emplace();
      // The diagnostics are carried as the text the editor reads.
      const Json params = protocol::readable(notification->params);
      for (const Json& diagnostic : params["diagnostics"]) {
        const Json& start = diagnostic["range"]["start"];
        if (start["line"] == 1) columns->push_back(start["character"].get<std::uint32_t>());
      }
    }
    return columns;
  }
  void age(std::chrono::milliseconds by) { server.workspace.port_grace.find(uri)->when -= by; }
};

// Typing inside `(y +)` holds its error back, not the one in `v +`.
TEST(PortGrace, HoldsWhatBeginsInTheEntryBeingTypedUntilTheGraceRunsOut) {
  GraceServer fixture;
  const std::optional<std::vector<std::uint32_t>> all = [&] {
    GraceServer fresh;
    fresh.type(fresh.uri, 1, 19, " ");
    fresh.server.workspace.port_grace.forget(fresh.uri);
    fresh.server.flush_dirty();
    return fresh.published();
  }();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);

  fixture.type(fixture.uri, 1, 19, " ");  // inside `(y +)`
  fixture.server.flush_dirty();
  const state::port_grace::LastEdit* edit = fixture.server.workspace.port_grace.find(fixture.uri);
  ASSERT_TRUE(edit && edit->entry);
  // From the comma before `.b` to the comma after `(y  +)`.
  EXPECT_EQ(*edit->entry, (std::pair<std::uint32_t, std::uint32_t>{26, 36}));
  EXPECT_THAT(fixture.published(), testing::Optional(testing::ElementsAre(all->back())));

  // Not yet due; a second edit 300 ms later starts the grace again.
  fixture.server.release_port_entries();
  EXPECT_EQ(fixture.published(), std::nullopt);
  fixture.age(300ms);
  fixture.type(fixture.uri, 1, 20, " ");
  fixture.server.flush_dirty();
  fixture.age(300ms);
  fixture.server.release_port_entries();
  ASSERT_NE(fixture.server.workspace.port_grace.find(fixture.uri), nullptr);
  EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(1)));

  fixture.age(250ms);
  fixture.server.release_port_entries();
  EXPECT_EQ(fixture.server.workspace.port_grace.find(fixture.uri), nullptr);
  EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(2)));
}

TEST(PortGrace, EditingAnotherDocumentOrSavingReleasesAtOnce) {
  {
    GraceServer fixture;
    fixture.type(fixture.uri, 1, 19, " ");
    fixture.server.flush_dirty();
    EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(1)));
    fixture.type(fixture.other, 1, 0, "\n");
    fixture.server.flush_dirty();
    fixture.server.release_port_entries();
    EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(2)));
  }
  {
    GraceServer fixture;
    fixture.type(fixture.uri, 1, 19, " ");
    fixture.server.flush_dirty();
    EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(1)));
    EXPECT_TRUE(fixture.server.process_batch(
        {Notification{"textDocument/didSave", Json{{"textDocument", {{"uri", fixture.uri}}}}}}));
    EXPECT_THAT(fixture.published(), testing::Optional(testing::SizeIs(2)));
  }
}

// Edits that are not inside a named connection of an instance get no grace.
TEST(PortGrace, NoGraceOutsideAnInstancesNamedConnections) {
  struct Case {
    std::string_view text;
    std::uint32_t line, column;
  };
  const Case cases[] = {
      {"module top (input a, input b +);\nendmodule\n", 0, 28},           // a declaration header
      {"module top;\n  sub u (x, y +);\nendmodule\n", 1, 13},             // ordered connections
      {"module top;\n  sub u (.a(x));\n  wire w +;\nendmodule\n", 2, 9},  // after the list
  };
  for (const Case& c : cases) {
    GraceServer fixture;
    fixture.open(fixture.uri, std::string(c.text));
    fixture.published();
    fixture.type(fixture.uri, c.line, c.column, " ");
    fixture.server.flush_dirty();
    EXPECT_EQ(fixture.server.workspace.port_grace.find(fixture.uri), nullptr) << c.text;
  }
}

}  // namespace
}  // namespace tarvex_server::server
