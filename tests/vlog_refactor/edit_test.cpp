#include "vlog_refactor/edit.hpp"

#include <gmock/gmock.h>

#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/trace.hpp"

namespace vlog_refactor {
namespace {

TextEdit edit(std::uint32_t start, std::uint32_t end, std::string text) { return {{start, end}, std::move(text)}; }

TEST(Apply, KeepsTheInvariantsOrSkipsTheEdit) {
  struct Case {
    std::string text;
    std::vector<TextEdit> edits;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", {}, "abc"},
      {"", {edit(0, 0, "x")}, "x"},
      {"abc", {edit(1, 1, "x"), edit(1, 1, "y")}, "axybc"},
      {"abc", {edit(0, 1, "A"), edit(2, 9, "!"), edit(2, 3, "C")}, "AbC"},  // past the end: skipped
      {"abcd", {edit(1, 3, "X"), edit(2, 4, "Y")}, "aXd"},                  // overlapping: the earlier wins
      {"abcd", {edit(2, 3, "X"), edit(0, 1, "Y")}, "abXd"},                 // out of order: dropped, not sorted
      {"abc", {edit(0, 3, "whole")}, "whole"},
      {"\xc3\xa9z", {edit(1, 2, "Q")}, "Qz"},  // cut inside a character: that stretch is left out
  };
  for (const Case& c : cases) EXPECT_EQ(vlog_refactor::apply(c.text, c.edits), c.expected) << c.text;
}

// The checked form refuses what the lenient one would skip or cut, takes edits in any order, and otherwise gives
// what the lenient one gives for the edits in the order they apply.
TEST(ApplyChecked, RefusesWhatDoesNotFitAndAgreesWithApplyElsewhere) {
  struct Case {
    std::string text;
    std::vector<TextEdit> edits;
    std::string expected;  // the edited text, or the refusal
  };
  const Case cases[] = {
      {"abc", {}, "abc"},
      {"abc", {edit(2, 3, "C"), edit(0, 1, "A")}, "AbC"},
      {"abc", {edit(1, 1, "x"), edit(1, 1, "y"), edit(1, 2, "B"), edit(0, 1, "")}, "xyBc"},
      {"abcd", {edit(1, 3, "X"), edit(2, 4, "Y")}, "two edits overlap at byte 2"},
      {"abc", {edit(0, 1, "A"), edit(2, 9, "!")}, "an edit ends at byte 9, past the end (3)"},
      // The length is the text's once the later edits are in.
      {"abcdef", {edit(4, 2, ""), edit(5, 6, "XYZ")}, "an edit ends at byte 2, past the end (8)"},
      {"\xc3\xa9z", {edit(1, 2, "Q")}, "an edit at byte 1 splits a character"},
      {"z\xc3\xa9", {edit(0, 2, "Q")}, "an edit at byte 0 splits a character"},
      {"\xc3\xa9z", {edit(0, 2, "e"), edit(3, 3, "!")}, "ez!"},
  };
  for (const Case& c : cases) {
    const base::Result<std::string> checked = apply_checked(c.text, c.edits);
    EXPECT_EQ(checked ? *checked : checked.error(), c.expected) << c.text;
    if (!checked) continue;
    std::vector<TextEdit> in_order = c.edits;
    std::ranges::stable_sort(in_order, {}, [](const TextEdit& e) { return std::pair(e.range.start, e.range.end); });
    EXPECT_EQ(*checked, vlog_refactor::apply(c.text, in_order)) << c.text;
  }
}

// Each range spells its edit's new text in the edited text, insertions at one offset in the order given.
TEST(WrittenRanges, SpellTheNewTexts) {
  const std::string text = "0123456789";
  const std::vector<TextEdit> edits{edit(4, 6, "XYZ"), edit(4, 4, "ab"), edit(0, 2, ""), edit(4, 4, "c"),
                                    edit(9, 10, "")};
  EXPECT_THAT(written_ranges(edits), ::testing::ElementsAre(TextRange{0, 0}, TextRange{2, 4}, TextRange{4, 5},
                                                            TextRange{5, 8}, TextRange{11, 11}));
  const std::string after = *apply_checked(text, edits);
  EXPECT_EQ(after, "23abcXYZ678");
  const std::vector<TextRange> ranges = written_ranges(edits);
  const std::string spelled[] = {"", "ab", "c", "XYZ", ""};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(after.substr(ranges[i].start, ranges[i].end - ranges[i].start), spelled[i]);
  }
  EXPECT_TRUE(written_ranges({}).empty());
}

TEST(Shifts, CarryRangesPastEditsAndRespellReplacedOnes) {
  const std::vector<Shift> shifts{{2, 4, 5}, {8, 8, 3}};
  // An edit ending at the range's start moves it; one starting at its end does not.
  EXPECT_EQ(map_range(shifts, {4, 6}), (TextRange{7, 9}));
  EXPECT_EQ(map_range(shifts, {6, 8}), (TextRange{9, 11}));
  EXPECT_EQ(map_range(shifts, {2, 4}), (TextRange{2, 7}));  // replaced: the edit's length
  EXPECT_EQ(map_range(shifts, {9, 10}), (TextRange{15, 16}));
  EXPECT_EQ(map_range({}, {3, 5}), (TextRange{3, 5}));
  EXPECT_TRUE(Shift::of({}).empty());

  const base::Path a("a.sv"), b("b.sv");
  const std::string text = "0123456789";
  const scope::File files[] = {{&a, text}, {&b, text}};
  const PositionEdits edits[] = {{0, {edit(2, 4, "abcde"), edit(8, 8, "xyz")}}};
  const check::Shifts by_path(files, edits, "abcde");
  for (const TextRange range : {TextRange{4, 6}, TextRange{6, 8}, TextRange{2, 4}, TextRange{9, 10}}) {
    EXPECT_EQ(by_path.map(a, range), map_range(shifts, range));
  }
  EXPECT_EQ(by_path.map(b, {4, 6}), (TextRange{4, 6}));
  EXPECT_EQ(by_path.name(a, {2, 4}, "old"), "abcde");
  EXPECT_EQ(by_path.name(a, {2, 3}, "old"), "old");
  EXPECT_EQ(by_path.name(b, {2, 4}, "old"), "old");
}

TEST(RenameTrace, PrintsEveryGroupWithOneDecimal) {
  trace::RenameTrace trace;
  EXPECT_EQ(trace.line(),
            "selected=0 bytes=0 edited=0 index=0.0ms locate=0.0 edits=0.0 verify{total=0.0 tokens=0.0 watched=0 "
            "watched_bytes=0 before=0.0 rebuild=0.0 after=0.0 checks=0.0} warnings=0.0 parses=0 parses{index=0 "
            "locate=0 edits=0 before=0 rebuild=0 after=0} index{lead=0.0ms kept=0.0 other=0.0 reused=0.0 merge=0.0 "
            "kept_files=0 kept_bytes=0 other_files=0 other_bytes=0 reused_files=0 reused_bytes=0} "
            "warnings{defines=0.0ms macro_uses=0.0 sva=0.0 unfinished=0.0 paths=0.0 unaccounted=0.0 scanned=0}");
  trace.index.ms = 12.345;
  trace.locate.ms = 1000;
  EXPECT_THAT(trace.line(), ::testing::HasSubstr("index=12.3ms locate=1000.0 "));

  trace::Stage stage;
  const int result = stage.measure([] { return 7; });
  stage.measure([] {});
  EXPECT_EQ(result, 7);
  EXPECT_GE(stage.ms, 0.0);
  EXPECT_EQ(stage.parses, 0u);
}

}  // namespace
}  // namespace vlog_refactor
