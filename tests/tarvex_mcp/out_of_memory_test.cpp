// A call whose work runs out of memory is answered as failed, and the server answers the next one as if nothing
// had happened.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tarvex_mcp/rpc/serve.hpp"
#include "tests/support/failing_allocation.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp {
namespace {

using testing::AnyOf;

// The replies are JSON, whose values allocate as they go; the project's tables, texts and trees do not fail less
// for it.
constexpr std::size_t SmallestFailing = 256;

std::optional<rpc::Response> ask(rpc::Server& server, std::string_view line) { return server.answer(line); }

rpc::Server started(const support::TempDir& dir) {
  // The files are read and analysed on workers too.
  rpc::Server server(Options{.roots = {base::Path(dir.absolute(""))}, .threads = 3});
  EXPECT_TRUE(server.answer(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"));
  return server;
}

// The call that loads the project and one that brings it up to date, a tool and a resource.
TEST(OutOfMemory, ACallFailsAloneAtEveryAllocation) {
  const support::TempDir dir({{"a.sv", "module a; b u(); endmodule\n"},
                              {"b.sv", "module b #(parameter W = 4) (input [W-1:0] x); endmodule\n"}});
  const std::string find =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"find","arguments":{"name":"b"}}})";
  const std::string read = R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"tarvex://unit/b"}})";
  const std::vector<std::string> failures = {
      R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"the server ran out of memory running `find`.","type":"text"}],"isError":true}})",
      R"({"error":{"code":-32603,"message":"out of memory"},"id":1,"jsonrpc":"2.0"})",
      R"({"error":{"code":-32603,"message":"out of memory"},"id":null,"jsonrpc":"2.0"})"};
  for (const bool loaded : {false, true}) {
    for (const std::string& line : {find, read}) {
      rpc::Server fresh = started(dir);
      const std::string expected = rpc::encode(*ask(fresh, line));
      ASSERT_THAT(expected, testing::Not(testing::HasSubstr("error"))) << expected;
      std::size_t count = 1;
      for (; count < 100000; ++count) {
        SCOPED_TRACE(testing::Message() << line << (loaded ? ", loaded" : "") << ", allocation " << count);
        rpc::Server server = started(dir);
        if (loaded) {
          EXPECT_EQ(rpc::encode(*ask(server, line)), expected);
        }
        bool ran_out = false;
        std::optional<rpc::Response> response;
        {
          const support::FailingAllocation failing(count, SmallestFailing);
          response = ask(server, line);
          ran_out = failing.failed();
        }
        const std::string answered = rpc::encode(*response);
        if (!ran_out) {
          EXPECT_EQ(answered, expected);
          break;
        }
        // Where the work has a way that needs less, the answer is the same.
        if (answered != expected) {
          EXPECT_THAT(failures, testing::Contains(answered));
        }
        EXPECT_EQ(rpc::encode(*ask(server, line)), expected);
      }
      EXPECT_GT(count, 1u);
      EXPECT_LT(count, 100000u);
    }
  }
}

// Memory that runs out at random, on the server's thread and the workers alike, while the project loads over
// files enough to keep every worker busy: the call fails alone, nothing is freed that was never made, and the next
// call answers as if nothing had happened.
TEST(OutOfMemory, ACallFailsAloneWhereverMemoryRunsOut) {
  const support::TempDir dir;
  // The first file has a list long enough to take room of its own in the parser.
  for (int i = 0; i < 24; ++i) {
    const std::string next = i == 23 ? "" : fmt::format("m{} u(.x(x));", i + 1);
    std::string nets;
    for (int net = 0; net < (i == 0 ? 3000 : 40); ++net) nets += fmt::format("  wire [3:0] n{} = x;\n", net);
    dir.write(fmt::format("m{}.sv", i),
              fmt::format("// module {}\nmodule m{} (input [3:0] x);\n  wire [3:0] y = x + 1;\n{}  {}\n"
                          "  always_comb begin if (x) y = 0; end\nendmodule\n",
                          i, i, nets, next));
  }
  const std::string find =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"find","arguments":{"name":"m7"}}})";
  rpc::Server fresh = started(dir);
  const std::string expected = rpc::encode(*ask(fresh, find));
  ASSERT_THAT(expected, testing::Not(testing::HasSubstr("error"))) << expected;
  std::size_t ran_out = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    rpc::Server server = started(dir);
    std::optional<rpc::Response> response;
    {
      const support::RandomlyFailingAllocation failing(seed, 2000, SmallestFailing);
      response = ask(server, find);
      ran_out += failing.failures() != 0;
    }
    const std::string answered = rpc::encode(*response);
    if (answered != expected) {
      EXPECT_THAT(answered, AnyOf(testing::HasSubstr("out of memory"), testing::HasSubstr("ran out of memory")));
    }
    EXPECT_EQ(rpc::encode(*ask(server, find)), expected);
  }
  EXPECT_GT(ran_out, 0u);
}

}  // namespace
}  // namespace tarvex_mcp
