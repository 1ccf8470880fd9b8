#include <gmock/gmock.h>

#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

struct Fixture {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server{Connection{out.first, in.second}, in.second, Handover{}};
  const std::string uri = "file:///p/a.sv";

  Fixture() {
    server.workspace.install_document(
        uri, state::Document::analysed(std::nullopt, "module a;\n  wire x;\nendmodule\n", server.workspace.index()));
  }
  // A rename of `x`, which a scan holds.
  Message rename(int id) const {
    return Request{
        RequestId(id), "textDocument/rename",
        Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 7}}}, {"newName", "y"}}};
  }
  Message change(int version, const std::string& inserted) const {
    return Notification{
        "textDocument/didChange",
        Json{{"textDocument", {{"uri", uri}, {"version", version}}},
             {"contentChanges",
              Json::array(
                  {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                    {"text", inserted}}})}}};
  }
  std::vector<Json> responses() {
    std::vector<Json> found;
    for (auto message = out.second.try_recv(); message; message = out.second.try_recv()) {
      if (const auto* response = std::get_if<Response>(&*message)) {
        found.push_back(
            response->outcome
                ? Json{{"id", protocol::id_to_json(response->id)}, {"result", *response->outcome}}
                : Json{{"id", protocol::id_to_json(response->id)}, {"code", response->outcome.error().code}});
      } else if (const auto* rejected = std::get_if<Rejected>(&*message)) {
        found.push_back(
            Json{{"id", rejected->id ? protocol::id_to_json(*rejected->id) : Json()}, {"code", rejected->error.code}});
      }
    }
    return found;
  }
};

// A rename held during a scan must see the text it was asked about: an edit that comes later waits behind it.
TEST(Batch, AnEditWaitsBehindARenameHeldDuringAScan) {
  Fixture fixture;
  Server& server = fixture.server;
  server.schedule.indexing = Schedule::Indexing::Scanning;
  ASSERT_TRUE(server.process_batch({fixture.rename(1)}));
  EXPECT_EQ(server.held.size(), 1u);
  ASSERT_TRUE(server.process_batch({fixture.change(2, "// moved\n")}));
  EXPECT_EQ(server.held.size(), 2u);
  EXPECT_TRUE(server.dirty.empty());  // not applied yet

  // Once the scan is over, both are served in their order.
  server.schedule.indexing = Schedule::Indexing::Idle;
  ASSERT_TRUE(server.process_batch(std::exchange(server.held, {})));
  const std::vector<Json> responses = fixture.responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0]["id"], 1);
  ASSERT_EQ(server.dirty.size(), 1u);
  EXPECT_THAT(server.dirty.front().second, testing::StartsWith("// moved\nmodule a;"));
}

TEST(Batch, ARequestCancelledInItsBatchIsNeverRun) {
  Fixture fixture;
  const BatchOutcome outcome = fixture.server.process_batch(
      {Request{RequestId(std::string("r")), "tarvex/moduleHierarchy", Json()},
       Notification{"$/cancelRequest", Json{{"id", "r"}}}, Request{RequestId(5), "tarvex/moduleHierarchy", Json()}});
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
  const std::vector<Json> responses = fixture.responses();
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0], (Json{{"id", "r"}, {"code", -32800}}));
  EXPECT_EQ(responses[1]["id"], 5);
}

// A message that cannot be read is answered at once, but never before what came ahead of it: while messages are
// held, it waits in its place, and a request answered ahead from the buffer passes it.
TEST(Batch, AMalformedMessageIsAnsweredInItsPlace) {
  Fixture fixture;
  Server& server = fixture.server;
  const Message parse_error = protocol::Rejected{.id = std::nullopt, .error = {-32700, "parse error"}};
  ASSERT_TRUE(server.process_batch({parse_error}));
  EXPECT_EQ(fixture.responses(), std::vector<Json>{(Json{{"id", nullptr}, {"code", -32700}})});

  server.schedule.indexing = Schedule::Indexing::Scanning;
  const Json hover = {{"textDocument", {{"uri", fixture.uri}}}, {"position", {{"line", 1}, {"character", 7}}}};
  ASSERT_TRUE(
      server.process_batch({fixture.rename(1), protocol::Rejected{.id = RequestId(5), .error = {-32600, "no method"}},
                            Request{RequestId(2), "textDocument/hover", hover}}));
  ASSERT_TRUE(server.process_batch({parse_error}));
  const Message note = protocol::Rejected{.error = {-32600, "no method"}, .notification = true};
  ASSERT_TRUE(server.process_batch({note}));
  EXPECT_EQ(server.held.size(), 4u);
  const std::vector<Json> ahead = fixture.responses();
  ASSERT_EQ(ahead.size(), 1u);
  EXPECT_EQ(ahead[0]["id"], 2);

  server.schedule.indexing = Schedule::Indexing::Idle;
  ASSERT_TRUE(server.process_batch(std::exchange(server.held, {})));
  std::vector<Message> sent;
  for (auto message = fixture.out.second.try_recv(); message; message = fixture.out.second.try_recv())
    sent.push_back(std::move(*message));
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(std::get<Response>(sent[0]).id, RequestId(1));
  EXPECT_EQ(sent[1], Message(protocol::Rejected{.id = RequestId(5), .error = {-32600, "no method"}}));
  EXPECT_EQ(sent[2], parse_error);
  EXPECT_EQ(sent[3],
            Message(Notification{
                "window/logMessage",
                Json{{"message", "tarvex: dropped a notification that cannot be read: no method"}, {"type", 2}}}));
}

// `exit` without `shutdown` stops the server at once, also with messages held, and marks it for status 1.
TEST(Batch, AnExitWithoutShutdownStopsAtOnce) {
  Fixture fixture;
  Server& server = fixture.server;
  server.schedule.indexing = Schedule::Indexing::Scanning;
  ASSERT_TRUE(server.process_batch({fixture.rename(1)}));
  const BatchOutcome outcome = server.process_batch({Notification{"exit", Json()}, fixture.change(2, "// later\n")});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
  EXPECT_TRUE(server.schedule.exited_unannounced);
  EXPECT_TRUE(fixture.responses().empty());
  EXPECT_TRUE(server.dirty.empty());
}

TEST(Batch, AFailedDefinitionDuringAScanIsAnsweredAtOnce) {
  Fixture fixture;
  Server& server = fixture.server;
  // Only an empty array is deferred to the end of the scan; an error is an answer.
  server.schedule.indexing = Schedule::Indexing::Scanning;
  ASSERT_TRUE(server.process_batch({Request{RequestId(7), "textDocument/definition", Json::object()}}));
  EXPECT_EQ(fixture.responses().size(), 1u);
  EXPECT_TRUE(server.deferred.empty());
}

}  // namespace
}  // namespace tarvex_server::server

namespace tarvex_server::server {
namespace {

TEST(ClientBound, EditsGoToTheEditorOnlyWhenItAppliesThem) {
  Fixture plain;
  EXPECT_EQ(deliver(plain.server.view(), "rename", Json{{"changes", Json::object()}}),
            (Json{{"changes", Json::object()}}));
  EXPECT_FALSE(plain.out.second.try_recv());

  Fixture applying;
  applying.server.flags.apply_edit = true;
  applying.server.sink.request_counter = 3;
  EXPECT_EQ(deliver(applying.server.view(), "rename", Json::object()), Json());
  EXPECT_EQ(deliver(applying.server.view(), "again", Json::object()), Json());
  auto first = applying.out.second.try_recv();
  ASSERT_TRUE(first);
  const auto* request = std::get_if<Request>(&*first);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, RequestId(std::string("tarvex-3")));
  EXPECT_EQ(request->params["label"], "tarvex: rename");
  // The editor refuses the second: the user is told, with its reason.
  applying.server.response(
      Response::success(RequestId(std::string("tarvex-4")), Json{{"applied", false}, {"failureReason", "read-only"}}));
  std::vector<std::string> told;
  for (auto message = applying.out.second.try_recv(); message; message = applying.out.second.try_recv()) {
    if (const auto* note = std::get_if<Notification>(&*message)) told.push_back(note->params["message"]);
  }
  EXPECT_THAT(told, testing::Contains("tarvex: again — the editor did not apply the edit: read-only"));
}

TEST(ClientBound, TokenResultIdsCountAcrossDocumentsAndMarkAnswersDuringScans) {
  Fixture fixture;
  EXPECT_EQ(fixture.server.colours.remember("file:///a.sv", {1, 2, 3, 4, 5}, fixture.server.unsettled()), "1");
  fixture.server.schedule.indexing = Schedule::Indexing::Scanning;
  EXPECT_EQ(fixture.server.colours.remember("file:///b.sv", {}, fixture.server.unsettled()), "2");
  EXPECT_TRUE(fixture.server.colours.full_while_holding.contains("file:///b.sv"));
  fixture.server.schedule.indexing = Schedule::Indexing::Idle;
  EXPECT_EQ(fixture.server.colours.remember("file:///b.sv", {}, fixture.server.unsettled()), "3");
  EXPECT_FALSE(fixture.server.colours.full_while_holding.contains("file:///b.sv"));
  EXPECT_EQ(fixture.server.colours.answers.at("file:///a.sv").data, (TokenData{1, 2, 3, 4, 5}));
}

// Edits made for the text a request saw would land on a newer one once the editor has sent a change of the
// document: such an answer fails as content modified, whether the change is later in the batch or still queued.
TEST(Batch, AnAnswerThatEditsADocumentChangedSinceFailsAsContentModified) {
  const std::string unformatted = "file:///p/r.sv";
  const Json options = {{"tabSize", 2}, {"insertSpaces", true}};
  const Message format = Request{RequestId(1), "textDocument/formatting",
                                 Json{{"textDocument", {{"uri", unformatted}}}, {"options", options}}};
  const Message on_type = Request{RequestId(1), "textDocument/onTypeFormatting",
                                  Json{{"textDocument", {{"uri", unformatted}}},
                                       {"position", {{"line", 2}, {"character", 18}}},
                                       {"ch", ";"},
                                       {"options", options}}};
  const auto change_of = [](const std::string& uri) {
    return Message(Notification{
        "textDocument/didChange",
        Json{{"textDocument", {{"uri", uri}, {"version", 2}}},
             {"contentChanges",
              Json::array(
                  {{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                    {"text", "// new\n"}}})}}});
  };
  enum class Where { Batch, Queue, Nowhere };
  struct Case {
    const char* name;
    Message request;
    std::string changed;
    Where where;
    bool modified;
  };
  const std::vector<Case> cases = {
      {"formatting, then a change in the batch", format, unformatted, Where::Batch, true},
      {"formatting, with a change queued", format, unformatted, Where::Queue, true},
      {"on-type formatting, then a change in the batch", on_type, unformatted, Where::Batch, true},
      {"formatting, then a change of another document", format, "file:///p/a.sv", Where::Batch, false},
      {"formatting alone", format, unformatted, Where::Nowhere, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Fixture fixture;
    Server& server = fixture.server;
    server.workspace.install_document(
        unformatted, state::Document::analysed(std::nullopt, "module r;\nlogic a;\nassign   a = 1'b0;\nendmodule\n",
                                               server.workspace.index()));
    std::vector<Message> batch{test.request};
    if (test.where == Where::Batch) batch.push_back(change_of(test.changed));
    if (test.where == Where::Queue) {
      ASSERT_TRUE(fixture.in.first.send(change_of(test.changed)));
    }
    server.note_arrivals(batch);
    ASSERT_TRUE(server.process_batch(std::move(batch)));
    const std::vector<Json> responses = fixture.responses();
    ASSERT_EQ(responses.size(), 1u);
    if (test.modified) {
      EXPECT_EQ(responses[0].value("code", 0), -32801);
    } else {
      ASSERT_TRUE(responses[0].contains("result"));
      EXPECT_FALSE(responses[0]["result"].empty());  // the edits that lay out `assign`
    }
  }
}

// A document opened again must not be answered with a delta against the colours of its last opening.
TEST(ClientBound, ClosingADocumentForgetsItsColoursAndNoOtherOnes) {
  Fixture fixture;
  Colours& colours = fixture.server.colours;
  const std::string other = "file:///p/b.sv";
  for (const std::string& uri : {fixture.uri, other}) {
    colours.remember(uri, {1, 2, 3, 4, 5}, true);
    colours.paint(uri, {1, 0, 2, 0}, {7}, true);
  }
  fixture.server.did_close({{"textDocument", {{"uri", fixture.uri}}}});
  const auto holds = [&](const std::string& uri) {
    return std::vector<bool>{colours.answers.contains(uri), colours.painted.contains(uri),
                             colours.ranges_while_holding.contains(uri), colours.full_while_holding.contains(uri)};
  };
  EXPECT_EQ(holds(fixture.uri), std::vector<bool>(4, false));
  EXPECT_EQ(holds(other), std::vector<bool>(4, true));
}

}  // namespace
}  // namespace tarvex_server::server
