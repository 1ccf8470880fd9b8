// A request whose work runs out of memory is answered with an error, and the server answers the next one as if
// nothing had happened.
#include <gmock/gmock.h>

#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"
#include "tests/support/failing_allocation.hpp"

namespace tarvex_server::server {
namespace {

using testing::AnyOf;

struct OneDocument {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server{Connection{out.first, in.second}, in.second, Handover{}};
  static constexpr const char* Uri = "file:///p/a.sv";

  OneDocument() {
    server.workspace.install_document(
        Uri, state::Document::analysed(std::nullopt, "module a(input  clk);\n  wire x;\n  assign x =clk;\nendmodule\n",
                                       server.workspace.index()));
  }
};

// What a test compares: the result, where semantic tokens leave out the id that each answer counts up.
Json answer_of(const Response& response) {
  if (!response.outcome)
    return Json{{"code", response.outcome.error().code}, {"message", response.outcome.error().message}};
  const std::optional<std::string_view> text = json::canonical_text(*response.outcome);
  Json result = text ? *json::parse(*text) : *response.outcome;
  if (result.is_object()) result.erase("resultId");
  return result;
}

TEST(OutOfMemory, ARequestFailsAloneAtEveryAllocation) {
  const Json document = {{"uri", OneDocument::Uri}};
  const Json at_x = {{"textDocument", document}, {"position", {{"line", 2}, {"character", 9}}}};
  const std::vector<std::pair<std::string, Json>> requests = {
      {"textDocument/hover", at_x},
      {"textDocument/references",
       {{"textDocument", document}, {"position", at_x["position"]}, {"context", {{"includeDeclaration", true}}}}},
      {"textDocument/documentSymbol", {{"textDocument", document}}},
      {"textDocument/semanticTokens/full", {{"textDocument", document}}},
  };
  const Json failed = {{"code", -32603}, {"message", "out of memory"}};
  for (const auto& [method, params] : requests) {
    OneDocument fixture;
    // The request is made before the allocation is armed: only its work is to run out.
    const auto ask = [&](Request&& request) { return route_request(fixture.server, std::move(request)).response; };
    const auto request = [&] { return Request{RequestId(1), method, params}; };
    const Json expected = answer_of(ask(request()));
    ASSERT_FALSE(expected.contains("code")) << method << ": " << expected;
    std::size_t count = 1;
    for (; count < 100000; ++count) {
      SCOPED_TRACE(testing::Message() << method << ", allocation " << count);
      bool ran_out = false;
      std::optional<Response> response;
      Request asked = request();
      {
        const support::FailingAllocation failing(count);
        response.emplace(ask(std::move(asked)));
        ran_out = failing.failed();
      }
      const Json answered = answer_of(*response);
      if (!ran_out) {
        EXPECT_EQ(answered, expected);
        break;
      }
      // Where the work has a way that needs less, the answer is the same.
      EXPECT_THAT(answered, AnyOf(failed, expected));
      EXPECT_EQ(answer_of(ask(request())), expected);
    }
    EXPECT_GT(count, 1u) << method;
    EXPECT_LT(count, 100000u) << method;
  }
}

}  // namespace
}  // namespace tarvex_server::server
