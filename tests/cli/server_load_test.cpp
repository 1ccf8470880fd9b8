// Ten thousand requests of mixed kinds, interleaved with edits, cancellations and watched-file events: every
// request is answered exactly once and in a valid form, and no edit is lost.
//
// One round runs by default. TARVEX_LOAD_SECONDS=N runs rounds of new random sequences for at least N seconds,
// to soak the server, for instance under the sanitizers.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_load {
namespace {

Json position(int line, int character) { return {{"line", line}, {"character", character}}; }

// The buffer as the editor keeps it: ASCII lines, so that UTF-16 columns are byte columns.
struct Buffer {
  std::vector<std::string> lines;

  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

Json pull(LanguageClient& client, int id, const std::string& uri) {
  client.request(id, "textDocument/diagnostic", {{"textDocument", {{"uri", uri}}}});
  return client.response(id)["result"]["items"];
}

// The seconds asked for in TARVEX_LOAD_SECONDS, else none: one round.
std::chrono::seconds soak_time() {
  const char* text = std::getenv("TARVEX_LOAD_SECONDS");
  return std::chrono::seconds(text == nullptr ? 0 : std::strtol(text, nullptr, 10));
}

void run_round(unsigned seed) {
  support::TempDir dir({{".git/HEAD", ""}});
  for (int i = 0; i < 40; ++i) {
    dir.write("rtl/leaf" + std::to_string(i) + ".sv", "module leaf" + std::to_string(i) + "(input a);\nendmodule\n");
  }
  const Json capabilities = {{"textDocument", {{"diagnostic", Json::object()}}}};
  const std::string uri = file_uri(dir.absolute("rtl/top.sv"));
  Buffer buffer{{"module top;", "  wire w;", "  leaf0 u0(.a(w));", "  leaf1 u1(.b(w));", "endmodule"}};

  LanguageClient client;
  client.initialize({{"capabilities", capabilities},
                     {"rootUri", file_uri(dir.absolute(""))},
                     {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
  client.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", buffer.text()}}}});

  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> methods = {
      "textDocument/hover",          "textDocument/definition", "textDocument/foldingRange",
      "textDocument/documentSymbol", "textDocument/diagnostic", "textDocument/semanticTokens/full",
      "workspace/diagnostic",        "tarvex/moduleHierarchy",  "textDocument/colorPresentation"};
  std::set<int> cancelled;
  std::string pending;
  int version = 1;
  int next_id = 100;
  const int requests = 10000;
  for (int sent = 0; sent < requests;) {
    const int roll = pick(100);
    if (roll < 15) {
      // One keystroke: a character typed or deleted somewhere in the buffer.
      const int line = pick(static_cast<int>(buffer.lines.size()));
      std::string& text = buffer.lines[line];
      const int at = pick(static_cast<int>(text.size()) + 1);
      Json change;
      if (pick(2) == 0 || at == static_cast<int>(text.size())) {
        const std::string typed(1, "abcxyz_ ;()."[pick(12)]);
        text.insert(static_cast<std::size_t>(at), typed);
        change = {{"range", {{"start", position(line, at)}, {"end", position(line, at)}}}, {"text", typed}};
      } else {
        text.erase(static_cast<std::size_t>(at), 1);
        change = {{"range", {{"start", position(line, at)}, {"end", position(line, at + 1)}}}, {"text", ""}};
      }
      pending += LanguageClient::frame(
          {{"jsonrpc", "2.0"},
           {"method", "textDocument/didChange"},
           {"params",
            {{"textDocument", {{"uri", uri}, {"version", ++version}}}, {"contentChanges", Json::array({change})}}}});
    } else if (roll < 20 && next_id > 100) {
      const int id = 100 + pick(next_id - 100);
      cancelled.insert(id);
      pending += LanguageClient::frame({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", id}}}});
    } else if (roll < 22) {
      const std::string leaf = "rtl/leaf" + std::to_string(pick(40)) + ".sv";
      pending += LanguageClient::frame(
          {{"jsonrpc", "2.0"},
           {"method", "workspace/didChangeWatchedFiles"},
           {"params", {{"changes", Json::array({{{"uri", file_uri(dir.absolute(leaf))}, {"type", 2}}})}}}});
    } else {
      const std::string& method = methods[static_cast<std::size_t>(pick(static_cast<int>(methods.size())))];
      Json params = {{"textDocument", {{"uri", uri}}}, {"position", position(pick(5), pick(10))}};
      if (method == "workspace/diagnostic") params = {{"previousResultIds", Json::array()}};
      pending += LanguageClient::frame({{"jsonrpc", "2.0"}, {"id", next_id++}, {"method", method}, {"params", params}});
      ++sent;
    }
    if (pending.size() > 8192) client.write_raw(std::exchange(pending, {}));
  }
  client.write_raw(pending);

  // The last pull sees the last text: it equals what a fresh server says of that text.
  const Json last = pull(client, 1, uri);
  std::map<int, int> answers;
  for (const Json& message : client.seen()) {
    if (!message.contains("id") || message.contains("method")) continue;
    ASSERT_TRUE(message["id"].is_number_integer()) << message;
    ++answers[message["id"].get<int>()];
    ASSERT_NE(message.contains("result"), message.contains("error")) << message;
    if (message.contains("error")) {
      ASSERT_TRUE(message["error"]["code"].is_number_integer()) << message;
      ASSERT_TRUE(message["error"]["message"].is_string()) << message;
      EXPECT_NE(message["error"]["code"], -32603) << message;
      if (message["error"]["code"] == -32800) {
        EXPECT_TRUE(cancelled.contains(message["id"].get<int>()));
      }
    }
  }
  for (int id = 100; id < next_id; ++id) ASSERT_EQ(answers[id], 1) << "request " << id;
  client.shut_down();

  LanguageClient fresh;
  fresh.initialize({{"capabilities", capabilities},
                    {"rootUri", file_uri(dir.absolute(""))},
                    {"initializationOptions", {{"storagePath", dir.absolute(".git/fresh")}}}});
  fresh.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", buffer.text()}}}});
  EXPECT_EQ(pull(fresh, 1, uri), last);
}

TEST(ServerLoad, EveryRequestIsAnsweredOnceAndNoEditIsLost) {
  const auto until = std::chrono::steady_clock::now() + soak_time();
  unsigned seed = 12345;
  do {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    run_round(seed++);
  } while (!testing::Test::HasFailure() && std::chrono::steady_clock::now() < until);
  if (seed - 12345 > 1) std::cerr << "ran " << seed - 12345 << " rounds\n";
}

}  // namespace
}  // namespace cli::server_load
