// The protocol as a client meets it, through the program's pipes.
#include <gmock/gmock.h>

#include "tests/tarvex_mcp/pipes.hpp"

namespace tarvex_mcp {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* Initialize = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})";

TEST(Protocol, BadLinesGetTheirRepliesAndTheLoopGoesOn) {
  const support::TempDir dir;
  const std::string input = pipes::lines({
      "\xff\xfe",
      R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
      R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
      R"({"jsonrpc":"2.0","method":"ping"})",
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
      std::string(100000, '['),
      "   \t",
      R"({"jsonrpc":"2.0","id":3,"method":"ping"} {})",
      R"({"jsonrpc":"1.0","id":"s","method":"ping"})",
      R"({"jsonrpc":"1.0","method":"ping"})",
      R"({"jsonrpc":"2.0","id":4,"result":{}})",
      R"({"jsonrpc":"2.0","id":5})",
      R"({"jsonrpc":"2.0","id":6,"method":"ping"})"
      "\r",
      R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"ping"})",
  });
  const pipes::Outcome outcome = pipes::run(dir, "", input);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_THAT(
      outcome.replies,
      ElementsAre(
          R"({"error":{"code":-32700,"message":"the line is not UTF-8"},"id":null,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"a message must be a JSON object"},"id":null,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"`id` must be a string or an integer"},"id":null,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"`id` must be a string or an integer"},"id":null,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32002,"message":"server not initialized"},"id":2,"jsonrpc":"2.0"})",
          HasSubstr(R"({"error":{"code":-32700,"message":"parse error: )"),
          HasSubstr(R"({"error":{"code":-32700,"message":"parse error: )"),
          R"({"error":{"code":-32600,"message":"`jsonrpc` must be \"2.0\""},"id":"s","jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"`jsonrpc` must be \"2.0\""},"id":null,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"a message needs a string `method`"},"id":5,"jsonrpc":"2.0"})",
          R"({"id":6,"jsonrpc":"2.0","result":{}})", R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})",
          R"({"id":-9223372036854775808,"jsonrpc":"2.0","result":{}})",
          R"({"error":{"code":-32600,"message":"`id` must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"));
}

TEST(Protocol, InitializeNegotiatesAndMethodsAnswer) {
  const support::TempDir dir;
  const std::string input = pipes::lines({
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
      R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
      R"({"jsonrpc":"2.0","id":3,"method":"prompts/list"})",
      R"({"jsonrpc":"2.0","id":4,"method":"prompts/get","params":{"name":"x"}})",
      R"({"jsonrpc":"2.0","id":5,"method":"logging/setLevel"})",
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
      R"({"jsonrpc":"2.0","id":"c","method":"tools/call"})",
      R"({"jsonrpc":"2.0","id":"d","method":"tools/call","params":{"name":7}})",
      R"({"jsonrpc":"2.0","id":"e","method":"tools/call","params":{"name":"nope"}})",
      R"({"jsonrpc":"2.0","id":"f","method":"resources/read","params":{}})",
      R"({"jsonrpc":"2.0","id":"g","method":"resources/read","params":{"uri":"tarvex://file/a.sv"}})",
      R"({"jsonrpc":"2.0","id":"h","method":"resources/read","params":{"uri":"tarvex://rules"}})",
      R"({"jsonrpc":"2.0","id":"i","method":"resources/list"})",
  });
  // The last line has no LF and is still answered.
  const pipes::Outcome outcome = pipes::run(dir, "--verbose", input + R"({"jsonrpc":"2.0","id":9,"method":"ping"})");
  ASSERT_EQ(outcome.replies.size(), 13u) << outcome.err;
  EXPECT_THAT(outcome.replies[0],
              HasSubstr(R"("protocolVersion":"2025-06-18","serverInfo":{"name":"tarvex-mcp","version":"0.67.0"})"));
  EXPECT_THAT(outcome.replies[0], HasSubstr(R"("capabilities":{"resources":{},"tools":{}})"));
  EXPECT_THAT(outcome.replies[1], HasSubstr(R"("protocolVersion":"2025-11-25")"));
  EXPECT_EQ(outcome.replies[2], R"({"id":3,"jsonrpc":"2.0","result":{"prompts":[]}})");
  EXPECT_EQ(outcome.replies[3], R"({"error":{"code":-32602,"message":"unknown prompt"},"id":4,"jsonrpc":"2.0"})");
  EXPECT_EQ(outcome.replies[4],
            R"({"error":{"code":-32601,"message":"method not found: logging/setLevel"},"id":5,"jsonrpc":"2.0"})");
  EXPECT_EQ(outcome.replies[5],
            R"({"error":{"code":-32602,"message":"tools/call params must be an object"},"id":"c","jsonrpc":"2.0"})");
  EXPECT_EQ(outcome.replies[6],
            R"({"error":{"code":-32602,"message":"tools/call params need a string `name`"},"id":"d","jsonrpc":"2.0"})");
  EXPECT_EQ(outcome.replies[7], R"({"error":{"code":-32602,"message":"unknown tool: nope"},"id":"e","jsonrpc":"2.0"})");
  EXPECT_EQ(
      outcome.replies[8],
      R"({"error":{"code":-32602,"message":"resources/read params need a string `uri`"},"id":"f","jsonrpc":"2.0"})");
  EXPECT_EQ(outcome.replies[9],
            R"({"error":{"code":-32002,"message":"resource not found: tarvex://file/a.sv"},"id":"g","jsonrpc":"2.0"})");
  EXPECT_THAT(outcome.replies[10],
              HasSubstr(R"({"id":"h","jsonrpc":"2.0","result":{"contents":[{"mimeType":"text/markdown","text":"# )"));
  EXPECT_THAT(outcome.replies[11], HasSubstr(R"("uri":"tarvex://overview")"));
  EXPECT_EQ(outcome.replies[12], R"({"id":9,"jsonrpc":"2.0","result":{}})");
  EXPECT_THAT(outcome.err, HasSubstr("tarvex-mcp: notification notifications/initialized\n"));
  EXPECT_THAT(outcome.err, HasSubstr("tarvex-mcp: ping "));
}

// A unit's resource asks for the outline tool's answer, but narrows a shared name the way a resource reader can.
TEST(Protocol, AUnitResourceOfASharedNameSaysToReadAFile) {
  const support::TempDir dir(
      {{".git/HEAD", ""}, {"a.sv", "module core; endmodule\n"}, {"b.sv", "\nmodule core; endmodule\n"}});
  const pipes::Outcome outcome = pipes::run(
      dir, "",
      pipes::lines(
          {Initialize, R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"tarvex://unit/core"}})",
           R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"outline","arguments":{"unit":"core"}}})"}));
  ASSERT_EQ(outcome.replies.size(), 3u) << outcome.err;
  EXPECT_EQ(
      outcome.replies[1],
      R"x({"error":{"code":-32002,"message":"resource not found: tarvex://unit/core (`core` is declared 2 times )x"
      R"x((a.sv:1, b.sv:2); read one file's outline resource.)"},"id":1,"jsonrpc":"2.0"})x");
  EXPECT_THAT(outcome.replies[2], HasSubstr("(a.sv:1, b.sv:2); outline one `file` instead."));
}

TEST(Protocol, ReadOnlyInstructionsAndRefusedTools) {
  const support::TempDir dir;
  const pipes::Outcome outcome = pipes::run(
      dir, "--read-only",
      pipes::lines({Initialize, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"format"}})",
                    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"rename"}})"}));
  ASSERT_EQ(outcome.replies.size(), 3u);
  EXPECT_THAT(outcome.replies[0], HasSubstr("(save first); it never edits."));
  EXPECT_EQ(
      outcome.replies[1],
      R"x({"error":{"code":-32602,"message":"unknown tool: format (the server runs --read-only)"},"id":1,"jsonrpc":"2.0"})x");
  EXPECT_THAT(outcome.replies[2], HasSubstr("unknown tool: rename (the server runs --read-only)"));
}

TEST(Protocol, CommandLine) {
  const support::TempDir dir({{"f.sv", ""}});
  const std::string usage =
      "usage: tarvex-mcp [--root DIR]... [--filelist FILE] [--index-cache DIR] [--read-only] [--verbose]\n";
  const pipes::Outcome help = pipes::run(dir, "--help", "");
  EXPECT_EQ(help.code, 2);
  EXPECT_EQ(help.err, "error: unknown option: --help\n" + usage);
  EXPECT_TRUE(help.replies.empty());
  EXPECT_EQ(pipes::run(dir, "--root f.sv", "").err, "error: --root f.sv: not a directory\n" + usage);
  EXPECT_EQ(pipes::run(dir, "--index-cache", "").err, "error: --index-cache needs a value\n" + usage);
  const pipes::Outcome empty = pipes::run(dir, "", "");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.err, "");
}

}  // namespace
}  // namespace tarvex_mcp
