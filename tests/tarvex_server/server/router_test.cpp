#include "tarvex_server/server/router.hpp"

#include <gmock/gmock.h>

#include "json/json.hpp"
#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/server/capabilities.hpp"

namespace tarvex_server::server {
namespace {

struct RouterServer {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server{Connection{out.first, in.second}, in.second, Handover{}};
};

TEST(Router, MethodsAreMatchedWholeAndByCase) {
  RouterServer fixture;
  for (const char* method : {"textDocument/Hover", "textDocument/hove", "textDocument/colorPresentation", ""}) {
    const Response response = answer_flushed(fixture.server, Request{RequestId(7), method, Json()});
    ASSERT_FALSE(response.outcome);
    EXPECT_EQ(response.outcome.error().code, -32601);
    EXPECT_EQ(response.outcome.error().message, std::string("unhandled method: ") + method);
    EXPECT_EQ(response.id, RequestId(7));
  }
}

// Every request method that the capabilities offer has a row with its handler, and no row is there twice.
TEST(Router, EveryAdvertisedMethodHasARow) {
  for (const char* method : {"textDocument/formatting",
                             "textDocument/rangeFormatting",
                             "textDocument/rangesFormatting",
                             "textDocument/onTypeFormatting",
                             "textDocument/willSaveWaitUntil",
                             "textDocument/hover",
                             "textDocument/definition",
                             "textDocument/typeDefinition",
                             "textDocument/linkedEditingRange",
                             "textDocument/documentLink",
                             "textDocument/references",
                             "textDocument/documentHighlight",
                             "textDocument/foldingRange",
                             "textDocument/inlayHint",
                             "textDocument/semanticTokens/full",
                             "textDocument/semanticTokens/full/delta",
                             "textDocument/semanticTokens/range",
                             "textDocument/documentSymbol",
                             "textDocument/codeAction",
                             "codeAction/resolve",
                             "textDocument/prepareRename",
                             "textDocument/rename",
                             "textDocument/codeLens",
                             "workspace/executeCommand",
                             "textDocument/diagnostic",
                             "workspace/diagnostic",
                             "textDocument/selectionRange",
                             "textDocument/completion",
                             "textDocument/inlineCompletion",
                             "textDocument/signatureHelp",
                             "textDocument/prepareCallHierarchy",
                             "callHierarchy/incomingCalls",
                             "callHierarchy/outgoingCalls",
                             "textDocument/prepareTypeHierarchy",
                             "typeHierarchy/supertypes",
                             "typeHierarchy/subtypes",
                             "workspace/willRenameFiles",
                             "workspace/symbol",
                             "tarvex/scopePairs",
                             "tarvex/moduleHierarchy"}) {
    const Route* route = find_route(method);
    ASSERT_NE(route, nullptr) << method;
    EXPECT_TRUE(route->handler) << method;
  }
  std::set<std::string_view> methods;
  for (const Route& route : routes()) EXPECT_TRUE(methods.insert(route.method).second) << route.method;
}

// The scheduler trusts a row's properties without asking again: a row answered from the buffer has the test that
// says when, and one deferred when empty answers with places, the only answer that says it found nothing.
TEST(Router, EveryRowsPropertiesFitTogether) {
  for (const Route& route : routes()) {
    EXPECT_EQ(route.ahead == Ahead::Buffer, route.from_buffer != nullptr) << route.method;
    EXPECT_FALSE(route.changes_state && route.ahead != Ahead::Never) << route.method;
  }
  RouterServer fixture;
  for (const Route& route : routes()) {
    if (!route.deferred_when_empty) continue;
    const Json params{{"textDocument", {{"uri", "file:///absent.sv"}}},
                      {"position", {{"line", 0}, {"character", 0}}},
                      {"context", {{"includeDeclaration", true}}}};
    const Reply reply = route.handler(fixture.server, params);
    ASSERT_TRUE(reply) << route.method;
    EXPECT_TRUE(reply->found_nothing) << route.method;
    EXPECT_EQ(reply->result, Json::array()) << route.method;
  }
}

TEST(Capabilities, OnlyRangesSupportChangesTheAnswer) {
  const Json plain = initialize_result(false);
  const Json ranges = initialize_result(true);
  EXPECT_EQ(plain["capabilities"]["documentRangeFormattingProvider"], Json(true));
  EXPECT_EQ(ranges["capabilities"]["documentRangeFormattingProvider"], (Json{{"rangesSupport", true}}));
  EXPECT_EQ(plain["capabilities"]["completionProvider"], (Json{{"triggerCharacters", Json::array({".", ":"})}}));
  EXPECT_EQ(plain["capabilities"]["documentOnTypeFormattingProvider"]["moreTriggerCharacter"], Json::array({";"}));
  EXPECT_EQ(plain["capabilities"]["executeCommandProvider"]["commands"].size(), 10u);
  EXPECT_EQ(plain["capabilities"]["semanticTokensProvider"]["legend"]["tokenTypes"].size(), 14u);
  // A folder created, renamed or deleted is told of too: it stands for the sources below it.
  Json operations = plain["capabilities"]["workspace"]["fileOperations"];
  for (const char* operation : {"didCreate", "willRename", "didRename", "didDelete"}) {
    EXPECT_EQ(operations[operation]["filters"][1],
              (Json{{"scheme", "file"}, {"pattern", {{"glob", "**"}, {"matches", "folder"}}}}))
        << operation;
  }
  EXPECT_EQ(plain["serverInfo"]["name"], "tarvex-server");
  EXPECT_FALSE(plain["capabilities"].contains("implementationProvider"));
}

TEST(Server, PaintedRangesOverflowAtTheThirtyThird) {
  Painted painted;
  for (std::uint32_t line = 0; line < 32; ++line) painted.paint({line, 0, line, 9}, {line});
  painted.paint({0, 0, 0, 9}, {99});  // the same range again replaces its data
  EXPECT_EQ(painted.ranges.size(), 32u);
  EXPECT_EQ(painted.ranges.front().second, TokenData{99});
  EXPECT_FALSE(painted.overflowed);
  painted.paint({40, 0, 40, 9}, {1});
  EXPECT_TRUE(painted.overflowed);
  EXPECT_TRUE(painted.ranges.empty());
}

TEST(Server, HierarchyRevisionSaturates) {
  RouterServer fixture;
  fixture.server.hierarchy_revision = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(fixture.server.hierarchy_index_changed(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(fixture.server.hierarchy_index_changed(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(fixture.out.second.try_recv());  // no notification without the option
}

// The refresh requests the server sent, in order.
std::vector<std::string> requests_sent(Receiver& out) {
  std::vector<std::string> methods;
  for (auto message = out.try_recv(); message; message = out.try_recv()) {
    if (const auto* request = std::get_if<Request>(&*message)) methods.push_back(request->method);
  }
  return methods;
}

TEST(Server, TokenAnswersAreRememberedAndRangesPaintedOnlyWithRefresh) {
  RouterServer fixture;
  Server& server = fixture.server;
  const std::string uri = "file:///p/a.sv";
  server.workspace.install_document(
      uri, state::Document::analysed(std::nullopt, "module a;\n  wire x;\nendmodule\n", server.workspace.index()));
  const Json document{{"textDocument", {{"uri", uri}}}};
  const Json range{{"textDocument", {{"uri", uri}}},
                   {"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}}};
  // The answers are written ahead, as the editor reads them.
  const auto read_back = [](const Response& response) { return protocol::readable(*response.outcome); };
  const Response full = answer_flushed(server, Request{RequestId(1), "textDocument/semanticTokens/full", document});
  ASSERT_TRUE(full.outcome);
  EXPECT_EQ(read_back(full)["resultId"], "1");
  EXPECT_EQ(server.colours.answers.at(uri).data, read_back(full)["data"].get<TokenData>());
  answer_flushed(server, Request{RequestId(2), "textDocument/semanticTokens/range", range});
  EXPECT_FALSE(server.colours.painted.contains(uri));  // the client cannot be asked to refresh
  server.flags.semantic_tokens_refresh = true;
  const Response painted = answer_flushed(server, Request{RequestId(3), "textDocument/semanticTokens/range", range});
  ASSERT_TRUE(painted.outcome);
  EXPECT_FALSE(read_back(painted).contains("resultId"));
  ASSERT_EQ(server.colours.painted.at(uri).ranges.size(), 1u);
  const Response unknown = answer_flushed(server, Request{RequestId(4), "textDocument/semanticTokens/full",
                                                          Json{{"textDocument", {{"uri", "file:///x"}}}}});
  EXPECT_EQ(*unknown.outcome, Json());
}

TEST(Server, TheIdleCheckAsksForARefreshOnlyWhenColoursMoved) {
  RouterServer fixture;
  Server& server = fixture.server;
  server.flags.semantic_tokens_refresh = true;
  const std::string uri = "file:///p/a.sv";
  state::Document& document = server.workspace.install_document(
      uri, state::Document::analysed(std::nullopt, "module a;\n  wire x;\nendmodule\n", server.workspace.index()));
  server.colours.remember(uri, features::tokens::semantic_tokens(document), server.unsettled());
  document.colours_moved = true;
  server.check_token_staleness();  // marked, but its colours are what the editor has
  EXPECT_THAT(requests_sent(fixture.out.second), testing::IsEmpty());
  EXPECT_FALSE(document.colours_moved);

  server.colours.answers.at(uri).data = {0, 0, 1, 1, 0};
  server.check_token_staleness();  // nothing moved since: one comparison, no look at the document
  EXPECT_THAT(requests_sent(fixture.out.second), testing::IsEmpty());
  document.colours_moved = true;
  server.check_token_staleness();
  EXPECT_THAT(requests_sent(fixture.out.second), testing::ElementsAre("workspace/semanticTokens/refresh"));

  // A range painted while a scan ran is examined once the scan is over, without any mark.
  server.colours.answers.clear();
  server.colours.painted[uri].paint({1, 0, 2, 0}, {7});
  server.colours.ranges_while_holding.insert(uri);
  server.hierarchy_revision = 5;
  server.schedule.index_partial = true;
  server.check_token_staleness();  // not while the index is partial
  EXPECT_THAT(requests_sent(fixture.out.second), testing::IsEmpty());
  server.schedule.index_partial = false;
  server.check_token_staleness();
  EXPECT_THAT(requests_sent(fixture.out.second), testing::ElementsAre("workspace/semanticTokens/refresh"));
  EXPECT_TRUE(server.colours.ranges_while_holding.empty());
}

}  // namespace
}  // namespace tarvex_server::server
