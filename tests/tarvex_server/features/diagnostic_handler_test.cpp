#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "tarvex_server/handlers/diagnostic.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

// An answer as the editor reads it: the lists written ahead become values again.
Json read_back(const Json& answer) { return protocol::readable(answer); }

struct DiagnosticServer {
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> out =
      server::Channel<server::Message>::make();
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> in =
      server::Channel<server::Message>::make();
  server::Server server{server::Connection{out.first, in.second}, in.second, server::Handover{}};

  DiagnosticServer() {
    // One document with a parse problem, one without.
    for (const auto& [uri, text] :
         {std::pair{"file:///b.sv", "module b;\n"}, {"file:///a.sv", "module a; endmodule\n"}}) {
      server.workspace.install_document(uri, state::Document::analysed(std::nullopt, text, server.workspace.index()));
    }
    server.diagnostics_generation = 12;
  }

  Json document(const Json& params) {
    const base::Result<DocumentDiagnosticParams> decoded = DocumentDiagnosticParams::decode(params);
    EXPECT_TRUE(decoded) << decoded.error();
    return read_back(*document_diagnostic(server.view(), server.diagnostics_memo, *decoded));
  }
};

TEST(DocumentDiagnostic, AnswersInFullUnlessTheEditorHoldsTheCurrentId) {
  DiagnosticServer fixture;
  const Json b = {{"textDocument", {{"uri", "file:///b.sv"}}}};
  const Json full = fixture.document(b);
  EXPECT_EQ(full["kind"], "full");
  EXPECT_EQ(full["resultId"], "12");
  EXPECT_EQ(full["items"],
            read_back(server::diagnostics_of(fixture.server.view(), fixture.server.diagnostics_memo, "file:///b.sv")));
  ASSERT_FALSE(full["items"].empty());
  EXPECT_EQ(full["items"][0]["severity"], 1) << "the parse problem comes first";
  EXPECT_FALSE(full.contains("relatedDocuments"));

  Json current = b;
  current["previousResultId"] = "12";
  EXPECT_EQ(fixture.document(current), (Json{{"kind", "unchanged"}, {"resultId", "12"}}));
  current["previousResultId"] = "11";
  EXPECT_EQ(fixture.document(current)["kind"], "full");
  current["previousResultId"] = nullptr;
  EXPECT_EQ(fixture.document(current)["kind"], "full");

  EXPECT_EQ(fixture.document({{"textDocument", {{"uri", "file:///closed.sv"}}}}),
            (Json{{"kind", "full"}, {"resultId", "12"}, {"items", Json::array()}}));
}

TEST(WorkspaceDiagnostic, ReportsEveryOpenDocumentInUriOrder) {
  DiagnosticServer fixture;
  const Json params = {{"previousResultIds",
                        {{{"uri", "file:///b.sv"}, {"value", "12"}}, {{"uri", "file:///gone.sv"}, {"value", "12"}}}}};
  const base::Result<WorkspaceDiagnosticParams> decoded = WorkspaceDiagnosticParams::decode(params);
  ASSERT_TRUE(decoded);
  const Json answer =
      read_back(*workspace_diagnostic(fixture.server.view(), fixture.server.diagnostics_memo, *decoded));
  EXPECT_EQ(answer,
            (Json{{"items",
                   {{{"kind", "full"},
                     {"uri", "file:///a.sv"},
                     {"version", nullptr},
                     {"resultId", "12"},
                     {"items", Json::array()}},
                    {{"kind", "unchanged"}, {"uri", "file:///b.sv"}, {"version", nullptr}, {"resultId", "12"}}}}}));
}

TEST(DiagnosticParams, RefuseWhatIsNoRequestOfTheirKind) {
  EXPECT_EQ(DocumentDiagnosticParams::decode(Json::object()).error(), "missing field `textDocument`");
  EXPECT_EQ(DocumentDiagnosticParams::decode({{"textDocument", Json::object()}}).error(), "missing field `uri`");
  EXPECT_FALSE(DocumentDiagnosticParams::decode({{"textDocument", {{"uri", 3}}}}));
  EXPECT_FALSE(DocumentDiagnosticParams::decode({{"textDocument", {{"uri", "u"}}}, {"previousResultId", 3}}));
  EXPECT_FALSE(DocumentDiagnosticParams::decode(nullptr));
  EXPECT_EQ(WorkspaceDiagnosticParams::decode(Json::object()).error(), "missing field `previousResultIds`");
  EXPECT_FALSE(WorkspaceDiagnosticParams::decode({{"previousResultIds", {{{"uri", "u"}}}}}));
  EXPECT_TRUE(WorkspaceDiagnosticParams::decode({{"previousResultIds", Json::array()}, {"identifier", "x"}}));
}

}  // namespace
}  // namespace tarvex_server::handlers
