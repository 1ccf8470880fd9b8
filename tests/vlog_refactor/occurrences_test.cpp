// The edits stage of a rename writes the new name only over text that spells the old one, never over two places at
// once, and never two connection texts at one place.
#include "vlog_refactor/rename/occurrences.hpp"

#include <gmock/gmock.h>

#include "vlog_refactor/rename/connections.hpp"

namespace vlog_refactor::rename {
namespace {

using ::testing::ElementsAre;

TextEdit edit(std::uint32_t start, std::uint32_t end, std::string text) { return {{start, end}, std::move(text)}; }

TEST(RenameEdits, WriteOnlyOverTheOldSpellingOnceEach) {
  const std::vector<scope::Source> sources{{base::Path("rtl/m.sv"), "module m; wire w, v; endmodule\n"},
                                           {base::Path("tb/m.sv"), "module t; endmodule\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  const Target target{.name = "w", .file = 0};
  const auto edits_of = [&](std::vector<TextRange> ranges) {
    return edits_from_spans(scope, target, {{.file = 0, .ranges = std::move(ranges)}}, "x");
  };
  const auto w = static_cast<std::uint32_t>(scope.text(0).find("w,"));

  // The same place found twice and an empty range give one edit.
  const auto once = edits_of({{w, w + 1}, {w, w}, {w, w + 1}});
  ASSERT_TRUE(once) << once.error();
  ASSERT_EQ(once->size(), 1u);
  EXPECT_THAT((*once)[0].edits, ElementsAre(edit(w, w + 1, "x")));

  // Two files share the name m.sv, so the sentence names the whole path.
  const auto v = static_cast<std::uint32_t>(scope.text(0).find("v;"));
  EXPECT_EQ(
      edits_of({{v, v + 1}}).error(),
      "tarvex found `w` recorded at bytes 18..19 of rtl/m.sv, which does not spell it; the rename was abandoned.");
  EXPECT_EQ(
      edits_of({{w, w + 2}}).error(),
      "tarvex found `w` recorded at bytes 15..17 of rtl/m.sv, which does not spell it; the rename was abandoned.");
  EXPECT_EQ(edits_of({{500, 501}}).error(),
            "tarvex found `w` recorded at bytes 500..501 of rtl/m.sv, which does not spell it; the rename was "
            "abandoned.");
  EXPECT_EQ(edits_from_spans(scope, target, {{.file = 0}, {.file = 1}}, "x").error(),
            "tarvex found nothing to rename for `w`.");
}

TEST(RenameEdits, CombineRefusesTwoTextsAtOnePlace) {
  const std::vector<PositionEdits> renamed{{.file = 1, .edits = {edit(4, 5, "q")}}};
  const auto combined = connections::combine(
      renamed, {{.file = 1, .edits = {edit(5, 5, "(p)")}}, {.file = 0, .edits = {edit(2, 2, ",")}}});
  ASSERT_TRUE(combined) << combined.error();
  ASSERT_EQ(combined->size(), 2u);
  EXPECT_EQ((*combined)[0].file, 0u);
  EXPECT_THAT((*combined)[1].edits, ElementsAre(edit(4, 5, "q"), edit(5, 5, "(p)")));

  const std::string overlap = "two rewrites of one connection overlap; the rename was abandoned.";
  EXPECT_EQ(connections::combine(renamed, {{.file = 1, .edits = {edit(5, 5, "a"), edit(5, 5, "b")}}}).error(), overlap);
  EXPECT_EQ(connections::combine(renamed, {{.file = 1, .edits = {edit(4, 5, "a")}}}).error(), overlap);
  // Text inserted right before a respelled name stands in a fixed place.
  EXPECT_TRUE(connections::combine(renamed, {{.file = 1, .edits = {edit(4, 4, "a")}}}));
}

}  // namespace
}  // namespace vlog_refactor::rename
