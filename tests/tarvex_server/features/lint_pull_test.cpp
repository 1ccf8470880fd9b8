#include "tarvex_server/features/lint_pull.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_server::features::lint_pull {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::Optional;

// Diagnostics stand for themselves here: one text per document.
using Items = std::vector<std::string>;

TEST(DocumentReport, IsUnchangedOnlyForTheCurrentId) {
  int asked = 0;
  const auto diagnostics = [&] {
    ++asked;
    return Items{"d"};
  };
  EXPECT_THAT(document_report<Items>(7, std::string("7"), diagnostics), FieldsAre("7", std::nullopt));
  EXPECT_EQ(asked, 0) << "an unchanged report asks for nothing";
  EXPECT_THAT(document_report<Items>(8, std::string("7"), diagnostics), FieldsAre("8", Optional(Items{"d"})));
  EXPECT_THAT(document_report<Items>(8, std::nullopt, diagnostics), FieldsAre("8", Optional(Items{"d"})));
  EXPECT_THAT(document_report<Items>(0, std::string("00"), diagnostics), FieldsAre("0", Optional(Items{"d"})));
  EXPECT_EQ(result_id(18446744073709551615u), "18446744073709551615");
}

TEST(WorkspaceReport, GivesEachOpenDocumentInUriOrder) {
  const auto diagnostics = [](std::string_view uri) { return Items{std::string(uri)}; };
  const std::vector<PreviousId> previous = {
      {"file:///b.sv", "4"},     // current
      {"file:///a.sv", "3"},     // stale
      {"file:///gone.sv", "4"},  // no longer open
      {"file:///c.sv", "2"},     // two entries, one current
      {"file:///c.sv", "4"},
  };
  const auto reports = workspace_report<Items>(4, {"file:///c.sv", "file:///b.sv", "file:///a.sv", "file:///a.sv.bak"},
                                               previous, diagnostics);
  EXPECT_THAT(reports, ElementsAre(FieldsAre("file:///a.sv", FieldsAre("4", Optional(Items{"file:///a.sv"}))),
                                   FieldsAre("file:///a.sv.bak", FieldsAre("4", Optional(Items{"file:///a.sv.bak"}))),
                                   FieldsAre("file:///b.sv", FieldsAre("4", std::nullopt)),
                                   FieldsAre("file:///c.sv", FieldsAre("4", std::nullopt))));
  EXPECT_THAT(workspace_report<Items>(4, {}, previous, diagnostics), testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex_server::features::lint_pull
