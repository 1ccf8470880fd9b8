// With --verbose the server writes its timing lines to the editor's log, and only then.
#include <regex>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"

namespace cli {
namespace {

std::vector<std::string> timing_lines(LanguageClient& client) {
  std::vector<std::string> lines;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") != "window/logMessage" || message["params"]["type"] != 4) continue;
    const std::string text = message["params"]["message"];
    if (text.starts_with("timing: ")) lines.push_back(text);
  }
  return lines;
}

void edit_and_ask(LanguageClient& client) {
  client.initialize({{"capabilities", Json::object()}});
  const std::string uri = "file:///nowhere/traced.sv";
  client.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", "module traced;\n"}}}});
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"text", "module traced;\nendmodule\n"}}})}});
  client.request(2, "textDocument/hover",
                 {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}});
  client.response(2);
}

TEST(ServerVerbose, TimesNotificationsFlushesAndRequests) {
  LanguageClient client({"--verbose"});
  edit_and_ask(client);
  const std::vector<std::string> lines = timing_lines(client);
  const auto has = [&](const char* pattern) {
    return std::ranges::any_of(lines,
                               [&](const std::string& line) { return std::regex_match(line, std::regex(pattern)); });
  };
  EXPECT_TRUE(has(R"(timing: textDocument/didOpen handled in \d+\.\d\d ms)")) << testing::PrintToString(lines);
  EXPECT_TRUE(has(R"(timing: flush of 1 dirty buffer took \d+\.\d\d ms)"));
  EXPECT_TRUE(has(R"(timing: textDocument/hover answered in \d+\.\d\d ms)"));
  EXPECT_TRUE(has(
      R"(timing: codeaction method=textDocument/hover total=\d+\.\d\d ms flush\{wall=\d+\.\d\dms buffers=1 parses=1 .*\} rebuild\{lex=.* documents=1\} action\{.*\})"));

  LanguageClient quiet;
  edit_and_ask(quiet);
  EXPECT_TRUE(timing_lines(quiet).empty());
}

}  // namespace
}  // namespace cli
