#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/handlers/completion.hpp"
#include "tarvex_server/handlers/on_type.hpp"
#include "tarvex_server/server/router.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

struct TypingServer {
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> out =
      server::Channel<server::Message>::make();
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> in =
      server::Channel<server::Message>::make();
  server::Server server{server::Connection{out.first, in.second}, in.second, server::Handover{}};

  explicit TypingServer(const std::string& text, server::ClientFlags flags = {}) {
    server.flags = flags;
    server.workspace.install_document("file:///a.sv",
                                      state::Document::analysed(std::nullopt, text, server.workspace.index()));
  }

  Json ask(const std::string& method, Json params) {
    params["textDocument"] = {{"uri", "file:///a.sv"}};
    const server::Route* route = server::find_route(method);
    EXPECT_TRUE(route && route->handler) << method;
    server::Reply reply = route->handler(server, params);
    EXPECT_TRUE(reply) << method;
    return reply ? reply->result : Json();
  }
  static Json at(std::uint32_t line, std::uint32_t character) {
    return {{"position", {{"line", line}, {"character", character}}}};
  }
};

TEST(CompletionHandlerTest, ItemDefaultsSayTheRangeOnce) {
  const std::string text = "module m;\n  logic clk;\n  if\nendmodule\n";
  TypingServer plain(text);
  const Json list = plain.ask("textDocument/completion", TypingServer::at(2, 4));
  ASSERT_TRUE(list.is_object());
  EXPECT_TRUE(list["isIncomplete"]);  // two bytes typed
  const Json& first = list["items"][0];
  EXPECT_EQ(first["textEdit"]["range"],
            Json::parse(R"({"start":{"line":2,"character":2},"end":{"line":2,"character":4}})"));
  EXPECT_EQ(first["insertTextFormat"], 1);

  TypingServer defaults(text, {.snippet_support = true, .item_defaults = true});
  const Json compact = defaults.ask("textDocument/completion", TypingServer::at(2, 4));
  EXPECT_EQ(compact["itemDefaults"]["editRange"], first["textEdit"]["range"]);
  for (const Json& item : compact["items"]) {
    EXPECT_FALSE(item.contains("textEdit")) << item;
    if (item["kind"] == 15) {
      EXPECT_EQ(item["insertTextFormat"], 2);
      EXPECT_THAT(item["textEditText"].get<std::string>(), testing::StartsWith("if (${1:cond}) begin"));
    } else {
      EXPECT_FALSE(item.contains("insertTextFormat")) << item;
      EXPECT_FALSE(item.contains("textEditText")) << item;
    }
  }
  // Nothing inside a comment: null, never an empty list.
  TypingServer comment("module m; // cl\nendmodule\n");
  EXPECT_TRUE(comment.ask("textDocument/completion", TypingServer::at(0, 15)).is_null());
  EXPECT_TRUE(comment.ask("textDocument/signatureHelp", TypingServer::at(0, 15)).is_null());
}

TEST(OnTypeHandlerTest, LineBreaksAndSemicolons) {
  TypingServer fixture("module m;\n  initial begin\n\n");
  const auto typed = [&](std::uint32_t line, std::uint32_t character, std::string ch) {
    Json params = TypingServer::at(line, character);
    params["ch"] = ch;
    params["options"] = {{"tabSize", 2}, {"insertSpaces", true}};
    return fixture.ask("textDocument/onTypeFormatting", params);
  };
  const Json edits = typed(2, 0, "\n");
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0]["newText"], "    ");
  EXPECT_EQ(edits[1]["newText"], "  end\n");
  EXPECT_EQ(typed(2, 0, "\r\n"), Json::array());
  EXPECT_EQ(typed(2, 0, "x"), Json::array());

  // A new line in a header's list stands as deep as the style lays the list out.
  TypingServer header("module m (\n\n);\nendmodule\n");
  Json enter = TypingServer::at(1, 0);
  enter["ch"] = "\n";
  enter["options"] = {{"tabSize", 2}, {"insertSpaces", true}};
  EXPECT_EQ(header.ask("textDocument/onTypeFormatting", enter)[0]["newText"], "  ");
  header.server.settings.list_indent = "wrap";
  EXPECT_EQ(header.ask("textDocument/onTypeFormatting", enter)[0]["newText"], "    ");

  TypingServer statement("module m;\n  assign   a=b;\nendmodule\n");
  Json params = TypingServer::at(1, 15);
  params["ch"] = ";";
  params["options"] = {{"tabSize", 2}, {"insertSpaces", true}};
  const Json formatted = statement.ask("textDocument/onTypeFormatting", params);
  ASSERT_EQ(formatted.size(), 1u);
  EXPECT_EQ(formatted[0]["newText"], "  assign a = ");  // before the `b;` that stays
  EXPECT_EQ(formatted[0]["range"]["end"], Json::parse(R"({"line": 1, "character": 13})"));
  params["position"]["character"] = 14;
  EXPECT_EQ(statement.ask("textDocument/onTypeFormatting", params), Json::array());

  // Only the lines of the statement are replaced, up to the `);` that they share, so the caret stays after the `;`.
  TypingServer instance("module m;\n  logic a;\n  sub u_sub (\n  .clk_i(a),\n  .rst_ni(a)\n  );\nendmodule\n");
  params = TypingServer::at(5, 4);
  params["ch"] = ";";
  params["options"] = {{"tabSize", 2}, {"insertSpaces", true}};
  EXPECT_EQ(instance.ask("textDocument/onTypeFormatting", params), Json::parse(R"json([{
    "range": {"start": {"line": 2, "character": 0}, "end": {"line": 5, "character": 2}},
    "newText": "  sub u_sub (.clk_i(a), .rst_ni(a)"}])json"));
}

}  // namespace
}  // namespace tarvex_server::handlers
