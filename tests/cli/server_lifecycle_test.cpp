// The life cycle of the language server over pipes: the handshake, answers and errors, and how it ends.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"

namespace cli {
namespace {

using testing::HasSubstr;

Json message(int id, const std::string& method, const Json& params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
Json note(const std::string& method, const Json& params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

TEST(ServerLifeCycle, FramesByteByByteAndSeveralPerWrite) {
  LanguageClient client;
  // A request before `initialize` is refused, and the server still takes the `initialize` after it.
  const std::string early = LanguageClient::frame(message(0, "textDocument/hover"));
  for (char c : early) client.write_raw(std::string(1, c));
  const Json refused = client.response(0);
  EXPECT_EQ(refused["error"]["code"], -32002);
  EXPECT_THAT(refused["error"]["message"].get<std::string>(), HasSubstr("expected initialize request, got"));

  const std::string init = LanguageClient::frame(message(1, "initialize", {{"capabilities", Json::object()}}));
  for (char c : init) client.write_raw(std::string(1, c));
  const Json initialized = client.response(1);
  EXPECT_EQ(initialized["result"]["serverInfo"]["name"], "tarvex-server");
  EXPECT_EQ(initialized["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_EQ(initialized["jsonrpc"], "2.0");

  client.write_raw(LanguageClient::frame(note("initialized")) +
                   LanguageClient::frame(message(2, "textDocument/colorPresentation")) +
                   LanguageClient::frame(message(3, "textDocument/hover", Json::array())));
  const Json unknown = client.response(2);
  EXPECT_EQ(unknown["error"]["code"], -32601);
  EXPECT_EQ(unknown["error"]["message"], "unhandled method: textDocument/colorPresentation");
  EXPECT_TRUE(client.response(3).contains("error"));
  // Parameters that do not decode: the handler is not run.
  client.request(5, "textDocument/diagnostic", Json::object());
  const Json invalid = client.response(5);
  EXPECT_EQ(invalid["error"]["code"], -32602);
  EXPECT_EQ(invalid["error"]["message"], "missing field `textDocument`");

  // `shutdown` and `exit` in one write end the server normally.
  client.write_raw(LanguageClient::frame(message(4, "shutdown", nullptr)) + LanguageClient::frame(note("exit")));
  const Json shutdown = client.response(4);
  EXPECT_TRUE(shutdown.contains("result"));
  EXPECT_TRUE(shutdown["result"].is_null());
  EXPECT_EQ(client.exit_code(), 0);
  EXPECT_TRUE(client.output_was_only_frames());
}

TEST(ServerLifeCycle, EndsWithStatusOneOnBrokenInput) {
  struct Case {
    const char* name;
    std::string after_handshake;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"cut frame", "Content-Length: 40\r\n\r\n{\"jsonrpc\":", "ended inside a frame"},
      {"bad header", "Content-Type: x\r\nbogus\r\n\r\n{}", "bad frame header"},
      {"invalid JSON", "Content-Length: 5\r\n\r\n{nope", "invalid JSON"},
      {"no message", "Content-Length: 2\r\n\r\n[]", "must be an object"},
  };
  for (const Case& c : cases) {
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.write_raw(c.after_handshake);
    client.close_input();
    EXPECT_EQ(client.exit_code(), 1) << c.name;
    EXPECT_THAT(client.errors(), HasSubstr(c.error)) << c.name;
  }
}

TEST(ServerLifeCycle, EndsAsTheHandshakeAndShutdownRulesSay) {
  {
    LanguageClient client;
    client.send(note("exit"));
    EXPECT_EQ(client.exit_code(), 1);
    EXPECT_THAT(client.errors(), HasSubstr("expected initialize request, got"));
  }
  {
    LanguageClient client;
    client.request(1, "initialize", {{"capabilities", Json::object()}});
    client.response(1);
    client.request(2, "textDocument/hover");
    EXPECT_EQ(client.exit_code(), 1);
    EXPECT_THAT(client.errors(), HasSubstr("expected initialized notification, got: "));
  }
  {
    // An answer to a request of the server, or a cancellation, may still arrive between `shutdown` and `exit`.
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.request(2, "shutdown", nullptr);
    client.response(2);
    client.send({{"jsonrpc", "2.0"}, {"id", "tarvex-0"}, {"result", nullptr}});
    client.notify("$/cancelRequest", {{"id", 2}});
    client.notify("exit");
    EXPECT_EQ(client.exit_code(), 0);
  }
  {
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.request(2, "shutdown", nullptr);
    client.response(2);
    client.request(3, "textDocument/hover");
    EXPECT_EQ(client.exit_code(), 1);
    EXPECT_THAT(client.errors(), HasSubstr("unexpected message during shutdown: "));
  }
  {
    // `exit` without `shutdown` still ends normally.
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.notify("exit");
    EXPECT_EQ(client.exit_code(), 0);
  }
  {
    LanguageClient client({"--stdio", "--help"});
    EXPECT_EQ(client.exit_code(), 2);
    EXPECT_EQ(client.errors(), "error: unknown option: --help\nusage: tarvex-server [--verbose] [--stdio]\n");
  }
}

}  // namespace
}  // namespace cli
