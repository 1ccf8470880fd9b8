// Editing through the language server: buffers follow ranged edits, and each burst of edits is published once.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"

namespace cli::server_editing {
namespace {

Json range(int start_line, int start_character, int end_line, int end_character) {
  return {{"start", {{"line", start_line}, {"character", start_character}}},
          {"end", {{"line", end_line}, {"character", end_character}}}};
}

Json change(const std::string& uri, int version, Json changes) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", std::move(changes)}};
}

int count_publications(LanguageClient& client, const std::string& uri, int until_response) {
  client.response(until_response);
  int count = 0;
  // Everything before the response has arrived by now.
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri) ++count;
  }
  return count;
}

TEST(ServerEditing, RangedEditsOverCrLfAndAnEmojiBreakAndMendAModule) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  const std::string uri = "file:///nowhere/edit.sv";
  // Line 1 holds an emoji of two UTF-16 units before the declaration.
  const std::string text = "module edit;\r\n  /* \xF0\x9F\x98\x80 */ wire a;\r\nendmodule\r\n";
  client.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
  EXPECT_EQ(client.diagnostics_for(uri), Json::array());

  // Break it in one burst of two edits: the name `a` (line 1, UTF-16 column 16, after the emoji's two units) goes,
  // then a blank comes before the gap, so that the `;` moves back to column 17.
  client.notify("textDocument/didChange",
                change(uri, 2, Json::array({{{"range", range(1, 16, 1, 17)}, {"text", ""}}})));
  client.notify("textDocument/didChange",
                change(uri, 3, Json::array({{{"range", range(1, 15, 1, 15)}, {"text", " "}}})));
  client.request(10, "textDocument/colorPresentation");
  EXPECT_EQ(count_publications(client, uri, 10), 2);  // the open, then one for the burst
  const Json broken = client.diagnostics_for(uri);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]["severity"], 1);
  EXPECT_EQ(broken[0]["source"], "tarvex");
  EXPECT_EQ(broken[0]["range"], range(1, 17, 1, 18));
  EXPECT_THAT(broken[0]["message"].get<std::string>(), testing::HasSubstr("expected identifier"));

  // Mend it with an edit whose range runs past the end of the line: it stops before the CR LF.
  client.notify("textDocument/didChange",
                change(uri, 4, Json::array({{{"range", range(1, 16, 1, 99)}, {"text", "a;"}}})));
  client.request(11, "textDocument/colorPresentation");
  EXPECT_EQ(client.diagnostics_for(uri), Json::array());

  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(client.diagnostics_for(uri), Json::array());
  client.shut_down();
}

TEST(ServerEditing, EditsAreAnalysedAfterAPauseWithoutARequest) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  const std::string uri = "file:///nowhere/pause.sv";
  client.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "verilog"}, {"version", 1}, {"text", "module pause;\n"}}}});
  EXPECT_EQ(client.diagnostics_for(uri).size(), 2u);  // no `endmodule`, and the unclosed `module`
  client.notify("textDocument/didChange", change(uri, 2, Json::array({{{"text", "module pause;\nendmodule\n"}}})));
  EXPECT_EQ(client.diagnostics_for(uri), Json::array());
}

// While a named connection is being typed, what begins inside its entry waits for a pause in typing or a save;
// the errors of the other entries show at once.
TEST(ServerEditing, TheConnectionBeingTypedIsHeldBackUntilAPauseOrASave) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  const std::string uri = "file:///nowhere/top.sv";
  // `.b` runs from column 15 to its comma at 23; a mistake of its own follows the next item.
  client.send(did_open(uri, "module top;\n  sub u (.a(x), .b(y +), .c(z));  logic k;  assign w = v +;\nendmodule\n"));
  const Json opened = client.diagnostics_for(uri);  // an opened text is not being typed: all of it shows
  Json outside_b = Json::array();
  for (const Json& diagnostic : opened) {
    const Json& start = diagnostic["range"]["start"];
    if (start["line"] != 1 || start["character"] < 15 || start["character"] > 23) outside_b.push_back(diagnostic);
  }
  ASSERT_FALSE(outside_b.empty()) << opened;
  ASSERT_LT(outside_b.size(), opened.size()) << opened;

  // The findings moved right by blanks typed before `y`.
  const auto moved = [](Json diagnostics, int by) {
    for (Json& diagnostic : diagnostics) {
      for (const char* end : {"start", "end"})
        diagnostic["range"][end]["character"] = diagnostic["range"][end]["character"].get<int>() + by;
    }
    return diagnostics;
  };
  const auto blank_before_y = [&](int version) {
    return LanguageClient::frame(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params", change(uri, version, Json::array({{{"range", range(1, 19, 1, 19)}, {"text", " "}}}))}});
  };
  client.write_raw(blank_before_y(2));
  EXPECT_EQ(client.diagnostics_for(uri), moved(outside_b, 1)) << "only what lies outside `.b`";
  // With no further message, the pause releases the rest.
  EXPECT_EQ(client.diagnostics_for(uri), moved(opened, 1));

  // Another keystroke in `.b` holds them back again; a save in the same write shows them before anything else is
  // answered, with no wait for the pause.
  client.write_raw(
      blank_before_y(3) +
      LanguageClient::frame(
          {{"jsonrpc", "2.0"}, {"method", "textDocument/didSave"}, {"params", {{"textDocument", {{"uri", uri}}}}}}) +
      LanguageClient::frame(
          {{"jsonrpc", "2.0"}, {"id", 10}, {"method", "textDocument/colorPresentation"}, {"params", Json::object()}}));
  client.response(10);
  std::vector<Json> published;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri)
      published.push_back(message["params"]["diagnostics"]);
  }
  // The open, typing, the pause, then what the typing and the save show together: everything, with nothing held.
  ASSERT_GE(published.size(), 4u);
  for (std::size_t n = 3; n < published.size(); ++n) EXPECT_EQ(published[n], moved(opened, 2)) << n;
  client.shut_down();
}

// A file that does not parse shows its unclosed and stray keywords, at most twenty, the first ones; one that parses
// shows none.
TEST(ServerEditing, AFileThatDoesNotParseShowsItsUnmatchedKeywords) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  const auto open = [&](const std::string& uri, const std::string& text) {
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
    std::vector<std::pair<int, std::string>> hints;
    for (const Json& diagnostic : client.diagnostics_for(uri)) {
      if (diagnostic["severity"] == 2 && !diagnostic.contains("code"))
        hints.emplace_back(diagnostic["range"]["start"]["line"], diagnostic["message"]);
    }
    return hints;
  };
  EXPECT_THAT(open("file:///nowhere/broken.sv", "module m;\n  initial begin\n    x = 1;\nendmodule\nend\n"),
              testing::ElementsAre(testing::Pair(1, "`begin` has no matching `end` — is an `end` missing?"),
                                   testing::Pair(4, "`end` has no matching `begin`")));
  EXPECT_THAT(open("file:///nowhere/fine.sv", "module m;\nendmodule\n"), testing::IsEmpty());

  std::string many = "module m;\n  initial ;\n";
  for (int line = 2; line < 32; ++line) many += "  function f" + std::to_string(line) + ";\n";
  const auto hints = open("file:///nowhere/many.sv", many);
  ASSERT_EQ(hints.size(), 20u);
  EXPECT_EQ(hints.front().first, 0) << "the module opens first";
  EXPECT_EQ(hints.back().first, 20);
}

}  // namespace
}  // namespace cli::server_editing
