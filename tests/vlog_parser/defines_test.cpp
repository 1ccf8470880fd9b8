#include "vlog_parser/defines.hpp"

#include <gtest/gtest.h>

namespace vlog_parser {
namespace {

using Params = std::vector<std::string>;

TEST(Defines, SplitsNameParametersAndBody) {
  const struct {
    std::string_view text;
    std::optional<Params> params;
    std::string_view body;
  } cases[] = {
      {"`define M  8 // c", std::nullopt, "8"},
      {"`define \\\n M a \\\r\n  b\\c", std::nullopt, "a   b\\c"},
      {"`define M (a)", std::nullopt, "(a)"},
      {"`define M( ) x", Params{}, "x"},
      {"`define M(a,)", Params{"a", ""}, ""},
      {"`define M(a = {1, 2}, \\\n b = \",)\") a+b", Params{"a = {1, 2}", "b = \",)\""}, "a+b"},
      {"`define M(a /* or, b) */) a", Params{"a /* or, b) */"}, "a"},
      {"`define M(a, b", std::nullopt, "(a, b"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.text);
    const DefineTable table = collect_defines(*tokenize(each.text));
    ASSERT_EQ(table.entries.size(), 1);
    EXPECT_EQ(table.entries[0].name_range.slice(each.text), "M");
    EXPECT_EQ(table.entries[0].params, each.params);
    EXPECT_EQ(table.entries[0].body, each.body);
  }
}

TEST(Defines, LatestDefinitionSurvivesUndef) {
  const DefineTable table =
      collect_defines(*tokenize("`define W 1\n`ifdef W\n`define W 2\n`undef W\n`undefineall\n`define\n`undef X"));
  ASSERT_EQ(table.entries.size(), 4);
  EXPECT_EQ(table.entries[2].kind, DefineKind::Undef);
  EXPECT_EQ(table.latest("W")->body, "2");
  EXPECT_EQ(table.latest("W")->name_range, (TextRange{29, 30}));
  EXPECT_EQ(table.latest("X"), nullptr);
}

}  // namespace
}  // namespace vlog_parser
