// With --verbose the server writes its timing lines to the editor's log, and only then.
#include <regex>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"

namespace cli::server_verbose {
namespace {

std::vector<std::string> timing_lines(LanguageClient& client) {
  std::vector<std::string> lines = client.logged(4);
  std::erase_if(lines, [](const std::string& text) { return !text.starts_with("timing: "); });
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

// The request group of the trace counts the lint actions built and tells whether the fence regions were computed or
// taken from the document's memo.
TEST(ServerVerbose, CodeActionsTraceTheirLintWork) {
  LanguageClient client({"--verbose"});
  client.initialize({{"capabilities", Json::object()}});
  const std::string uri = "file:///nowhere/spaced.sv";
  client.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", uri},
                                           {"languageId", "systemverilog"},
                                           {"version", 1},
                                           {"text", "module spaced;\n  wire a;  \nendmodule\n"}}}});
  const Json at{{"line", 1}, {"character", 9}};
  for (const int id : {2, 3}) {
    client.request(id, "textDocument/codeAction",
                   {{"textDocument", {{"uri", uri}}},
                    {"range", {{"start", at}, {"end", at}}},
                    {"context", {{"only", Json::array({"quickfix", "source.fixAll.tarvex"})}}}});
    const Json answer = client.response(id);
    ASSERT_EQ(answer["result"].size(), 2u) << answer;
  }
  std::vector<std::string> actions;
  for (const std::string& line : timing_lines(client)) {
    if (line.starts_with("timing: codeaction method=textDocument/codeAction ")) {
      actions.push_back(line.substr(line.find(" action{")));
    }
  }
  ASSERT_EQ(actions.size(), 2u) << testing::PrintToString(timing_lines(client));
  const auto traced = [](const std::string& line, const char* fences) {
    const std::regex pattern(std::string(R"( action\{config=.* fence=\d+\.\d\dms serialize=\d+\.\d\dms passes=1 )") +
                             R"(rules=\d+ violations=\d+ actions=2 waivers=0 toml=false fences=)" + fences +
                             R"( snapshot=\w+\})");
    return std::regex_match(line, pattern);
  };
  EXPECT_TRUE(traced(actions[0], "computed")) << actions[0];
  EXPECT_TRUE(traced(actions[1], "memo")) << actions[1];
}

}  // namespace
}  // namespace cli::server_verbose
