// The life cycle of the language server over pipes: the handshake, answers and errors, and how it ends.
#include <set>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_lifecycle {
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

// Past a header that cannot be read, or a frame cut short, the next frame cannot be found again.
TEST(ServerLifeCycle, EndsWithStatusOneWhereTheNextFrameCannotBeFound) {
  struct Case {
    const char* name;
    std::string after_handshake;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"cut frame", "Content-Length: 40\r\n\r\n{\"jsonrpc\":", "ended inside a frame"},
      {"bad header", "Content-Type: x\r\nbogus\r\n\r\n{}", "bad frame header"},
      {"no length", "Content-Type: x\r\n\r\n{}", "frame header without Content-Length"},
      {"negative length", "Content-Length: -2\r\n\r\n{}", "bad Content-Length `-2`"},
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
    // Every request after `shutdown` is refused as invalid, a notification is dropped, and `exit` still ends the
    // server normally.
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.request(2, "shutdown", nullptr);
    client.response(2);
    client.request(3, "workspace/symbol", {{"query", "top"}});
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///nowhere/a.sv"}}}});
    client.request(4, "shutdown", nullptr);
    for (const int id : {3, 4}) {
      const Json refused = client.response(id);
      EXPECT_EQ(refused["error"]["code"], -32600) << id;
      EXPECT_FALSE(refused.contains("result")) << id;
    }
    client.notify("exit");
    EXPECT_EQ(client.exit_code(), 0);
    EXPECT_THAT(client.errors(), testing::Not(HasSubstr("unexpected message")));
  }
  {
    // `exit` without `shutdown` ends the server too, with status 1.
    LanguageClient client;
    client.initialize({{"capabilities", Json::object()}});
    client.notify("exit");
    EXPECT_EQ(client.exit_code(), 1);
    EXPECT_THAT(client.errors(), HasSubstr("exit notification without a shutdown request"));
  }
  {
    LanguageClient client({"--stdio", "--help"});
    EXPECT_EQ(client.exit_code(), 2);
    EXPECT_EQ(client.errors(), "error: unknown option: --help\nusage: tarvex-server [--verbose] [--stdio]\n");
  }
}

// Whole frames that hold no message the server can serve, each with the answer it gets: its error, under its id, or
// under a null id where none can be read. The stream goes on behind each of them.
struct Malformed {
  const char* name;
  std::string body;
  int code;
  Json id;
};

const std::vector<Malformed>& malformed_frames() {
  static const std::vector<Malformed> frames = {
      {"no JSON", "{nope", -32700, nullptr},
      {"no UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"\xff\"}", -32700, nullptr},
      {"no object", "5", -32600, nullptr},
      // Were its request served, the server would shut down.
      {"a batch", R"([{"jsonrpc":"2.0","id":6,"method":"shutdown"}])", -32600, nullptr},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"textDocument/hover"})", -32600, nullptr},
      {"fraction id", R"({"jsonrpc":"2.0","id":1.5,"method":"textDocument/hover"})", -32600, nullptr},
      {"boolean id", R"({"jsonrpc":"2.0","id":true,"method":"textDocument/hover"})", -32600, nullptr},
      {"array id", R"({"jsonrpc":"2.0","id":[1],"method":"textDocument/hover"})", -32600, nullptr},
      {"object id", R"({"jsonrpc":"2.0","id":{},"method":"textDocument/hover"})", -32600, nullptr},
      {"id of 2^70", R"({"jsonrpc":"2.0","id":1180591620717411303424,"method":"textDocument/hover"})", -32600, nullptr},
      {"method no text", R"({"jsonrpc":"2.0","id":7,"method":5})", -32600, 7},
      {"no method", R"({"jsonrpc":"2.0","id":"x"})", -32600, "x"},
  };
  return frames;
}

// Allowed once only, so that after the first it is as malformed as the rest.
const Malformed SecondInitialize{"second initialize", R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{}})",
                                 -32600, 8};
// A notification whose method cannot be read: nothing may answer it, so the server only logs it.
const std::string NotificationWithoutMethod = R"({"jsonrpc":"2.0","method":5})";
const std::string DroppedNotification =
    "tarvex: dropped a notification that cannot be read: a message needs a string `method`";

std::string raw_frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void expect_rejected(LanguageClient& client, const Malformed& frame) {
  const Json answer = client.wait_for(
      [&](const Json& m) { return !m.contains("method") && m.contains("error") && m.value("id", Json()) == frame.id; },
      frame.name);
  EXPECT_EQ(answer["error"]["code"], frame.code) << frame.name;
}

void send_rejected(LanguageClient& client, const Malformed& frame) {
  client.write_raw(raw_frame(frame.body));
  expect_rejected(client, frame);
}

// Once the server has ended: every answer under a null id is the rejection of a frame sent, and every notification
// that cannot be read was logged, not answered.
void expect_told(LanguageClient& client, std::size_t null_ids, std::size_t logged) {
  EXPECT_TRUE(client.output_was_only_frames());
  std::size_t answered = 0;
  std::size_t said = 0;
  for (const Json& message : client.seen()) {
    if (!message.contains("method") && message.contains("id") && message["id"].is_null()) ++answered;
    if (message.value("method", "") == "window/logMessage" && message["params"]["message"] == DroppedNotification)
      ++said;
  }
  EXPECT_EQ(answered, null_ids);
  EXPECT_EQ(said, logged);
}

std::size_t null_ids_among(const std::vector<Malformed>& frames) {
  return static_cast<std::size_t>(std::ranges::count_if(frames, [](const Malformed& f) { return f.id.is_null(); }));
}

// Each malformed frame in each phase of a session, with a well-formed message after it that is answered as it
// would be without the frame.
TEST(ServerLifeCycle, AnswersWhatIsNoMessageInEveryPhaseAndGoesOn) {
  support::TempDir dir({{"a.sv", "module a;\nendmodule\n"}});
  const std::string uri = file_uri(dir.absolute("a.sv"));
  const std::vector<Malformed>& frames = malformed_frames();
  LanguageClient client;
  // Before `initialize`: a request is refused for want of it, and a notification of any kind is dropped.
  int id = 100;
  for (const Malformed& frame : frames) {
    send_rejected(client, frame);
    client.request(id, "textDocument/hover");
    EXPECT_EQ(client.response(id++)["error"]["code"], -32002) << frame.name;
  }
  client.write_raw(raw_frame(NotificationWithoutMethod));
  client.request(1, "initialize", {{"capabilities", Json::object()}});
  EXPECT_EQ(client.response(1)["result"]["serverInfo"]["name"], "tarvex-server");

  // Between the answer to `initialize` and `initialized`.
  for (const Malformed& frame : frames) send_rejected(client, frame);
  send_rejected(client, SecondInitialize);
  client.write_raw(raw_frame(NotificationWithoutMethod));
  client.notify("initialized");

  // Serving.
  client.send(did_open(uri, "module a;\nendmodule\n"));
  const auto outline = [&](const char* after) {
    EXPECT_EQ(client.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}).size(), 1u) << after;
  };
  for (const Malformed& frame : frames) {
    send_rejected(client, frame);
    outline(frame.name);
  }
  send_rejected(client, SecondInitialize);
  outline(SecondInitialize.name);
  client.write_raw(raw_frame(NotificationWithoutMethod));
  outline("a notification without a method");

  // After `shutdown`, until `exit`.
  client.request(99, "shutdown", nullptr);
  EXPECT_TRUE(client.response(99)["result"].is_null());
  for (const Malformed& frame : frames) send_rejected(client, frame);
  send_rejected(client, SecondInitialize);
  client.write_raw(raw_frame(NotificationWithoutMethod));
  client.notify("exit");
  EXPECT_EQ(client.exit_code(), 0);
  expect_told(client, 4 * null_ids_among(frames), 3);
}

// While the start waits for the editor's settings, and while a scan runs, requests wait; a malformed frame among
// them is answered all the same, and what waited is answered after it.
TEST(ServerLifeCycle, AnswersWhatIsNoMessageWhileRequestsWait) {
  support::TempDir dir({{".git/HEAD", ""}, {"rtl/a.sv", "module a;\n  wire w;\nendmodule\n"}});
  for (int i = 0; i < 300; ++i) {
    dir.write("rtl/unit" + std::to_string(i) + ".sv", "module unit" + std::to_string(i) + ";\nendmodule\n");
  }
  const std::string uri = file_uri(dir.absolute("rtl/a.sv"));
  const std::vector<Malformed>& frames = malformed_frames();
  std::string malformed;
  for (const Malformed& frame : frames) malformed += raw_frame(frame.body);
  malformed += raw_frame(SecondInitialize.body) + raw_frame(NotificationWithoutMethod);
  const auto outline = [&](int id) {
    return LanguageClient::frame(message(id, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
  };
  const Json rename =
      message(3, "textDocument/rename",
              {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 7}}}, {"newName", "v"}});

  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute(".git/cache"), {{"configuration", true}}));
  const Json configuration = client.server_request("workspace/configuration");
  // Waiting for the settings, the server sets every request aside.
  client.write_raw(LanguageClient::frame(did_open(uri, "module a;\n  wire w;\nendmodule\n")) + outline(2) + malformed);
  // A rename waits for the whole scan.
  client.write_raw(LanguageClient::frame({{"jsonrpc", "2.0"},
                                          {"id", configuration["id"]},
                                          {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}}) +
                   LanguageClient::frame(rename) + malformed + outline(4));
  for (int round = 0; round < 2; ++round) {
    for (const Malformed& frame : frames) expect_rejected(client, frame);
    expect_rejected(client, SecondInitialize);
  }
  for (const int answered : {2, 4}) EXPECT_EQ(client.response(answered)["result"].size(), 1u) << answered;
  EXPECT_TRUE(client.response(3)["result"].contains("changes"));
  client.shut_down();
  expect_told(client, 2 * null_ids_among(frames), 2);
}

// An editor may answer any request of the server with an error, with any code; the server takes the answer as
// failed and goes on. An answer it cannot read at all is dropped and logged.
TEST(ServerLifeCycle, LivesThroughErrorAnswersToItsOwnRequests) {
  const std::string user =
      "module user(output int o);\n  import zeta_pkg::*;\n  import alpha_pkg::*;\n  assign o = A + Z;\nendmodule\n";
  const std::string top = "module top;\n  user u(.o());\nendmodule\n";
  const std::string packages =
      "package zeta_pkg;\n  parameter int Z = 1;\nendpackage\n"
      "package alpha_pkg;\n  parameter int A = 2;\nendpackage\n";
  const Json capabilities = {{"window", {{"workDoneProgress", true}, {"showDocument", {{"support", true}}}}},
                             {"workspace",
                              {{"configuration", true},
                               {"applyEdit", true},
                               {"didChangeWatchedFiles", {{"dynamicRegistration", true}}},
                               {"codeLens", {{"refreshSupport", true}}},
                               {"semanticTokens", {{"refreshSupport", true}}},
                               {"diagnostics", {{"refreshSupport", true}}}}}};
  for (const int code : {0, 1, -1, -32603}) {
    SCOPED_TRACE(code);
    support::TempDir dir({{".git/HEAD", ""}, {"rtl/user.sv", user}, {"rtl/top.sv", top}, {"rtl/pkg.sv", packages}});
    LanguageClient client;
    std::set<std::string> answered;
    const auto refuse = [&](const std::string& method) {
      const Json asked = client.server_request(method);
      client.send({{"jsonrpc", "2.0"}, {"id", asked["id"]}, {"error", {{"code", code}, {"message", "boom"}}}});
      answered.insert(method);
    };
    client.initialize({{"capabilities", capabilities},
                       {"rootUri", file_uri(dir.absolute(""))},
                       {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
    refuse("workspace/configuration");
    refuse("window/workDoneProgress/create");
    refuse("client/registerCapability");
    const std::string uri = file_uri(dir.absolute("rtl/user.sv"));
    client.send(did_open(uri, user));
    client.diagnostics_for(uri);

    // A settings change without settings pulls them again.
    client.notify("workspace/didChangeConfiguration", {{"settings", nullptr}});
    refuse("workspace/configuration");
    client.request(
        20, "workspace/executeCommand",
        {{"command", "tarvex.organizeImports"}, {"arguments", Json::array({uri, {{"line", 1}, {"character", 4}}})}});
    refuse("workspace/applyEdit");
    EXPECT_TRUE(client.response(20)["result"].is_null());
    EXPECT_EQ(client.notification("window/showMessage")["params"]["message"],
              "tarvex: tarvex.organizeImports — the editor did not apply the edit: boom");
    client.request(21, "workspace/executeCommand",
                   {{"command", "tarvex.showInstantiations"}, {"arguments", Json::array({"user"})}});
    refuse("window/showDocument");
    for (const Json& message : client.seen()) {
      if (message.contains("method") && message.contains("id") && answered.insert(message["method"]).second) {
        client.send({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"error", {{"code", code}, {"message", "boom"}}}});
      }
    }

    // Answers that cannot be read are dropped: a code out of 32 bits, no message, an id of no kind.
    client.send({{"jsonrpc", "2.0"}, {"id", "tarvex-0"}, {"error", {{"code", 4294967296}, {"message", "m"}}}});
    client.send({{"jsonrpc", "2.0"}, {"id", "tarvex-1"}, {"error", {{"code", 1}}}});
    client.send({{"jsonrpc", "2.0"}, {"id", true}, {"result", nullptr}});
    const Json symbols = client.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(symbols.size(), 1u) << symbols;
    client.shut_down();
    std::vector<std::string> dropped;
    for (const Json& message : client.seen()) {
      if (message.value("method", "") != "window/logMessage") continue;
      const std::string text = message["params"]["message"];
      if (text.starts_with("tarvex: dropped an answer")) dropped.push_back(text);
    }
    EXPECT_EQ(dropped.size(), 3u) << testing::PrintToString(dropped);
    EXPECT_EQ(answered.size(), 6u) << testing::PrintToString(answered);
  }
}

// A message quotes only the start of a long text the editor sent, and says how long the whole was.
TEST(ServerLifeCycle, LongInputIsQuotedCut) {
  LanguageClient client;
  client.initialize({{"capabilities", Json::object()}});
  const std::string long_text(5'000'000, 'n');
  // The length of the text as it is quoted: with the quotes of a JSON string, where a message shows one.
  const std::string cut = "… (500000";
  const std::pair<std::string, Json> requests[] = {
      {long_text, Json::object()},
      {"textDocument/hover", position_params(long_text, 0, 0)},
      {"workspace/executeCommand", {{"command", long_text}}},
  };
  int id = 10;
  for (const auto& [method, params] : requests) {
    client.request(id, method, params);
    const std::string answer = client.response(id++).dump();
    EXPECT_LT(answer.size(), 1000u) << method.substr(0, 20);
    EXPECT_THAT(answer, HasSubstr(cut)) << answer.substr(0, 300);
  }
  client.notify("workspace/didChangeConfiguration",
                {{"settings", {{"tarvex", {{"lint", {{"select", Json::array({long_text})}}}}}}}});
  const std::string logged = client.notification("window/logMessage").dump();
  EXPECT_LT(logged.size(), 1000u);
  EXPECT_THAT(logged, HasSubstr("unknown rule: nnn"));
  EXPECT_THAT(logged, HasSubstr(cut));
  client.shut_down();
}

}  // namespace
}  // namespace cli::server_lifecycle
