#include "tarvex_server/features/code_action.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_server::features::code_action {
namespace {

using state::Document;
using vlog_linter::Applicability;
using vlog_linter::Edit;
using vlog_linter::Violation;

Document open(const std::string& text) {
  static const vlog_semantic::workspace::WorkspaceIndex empty;
  return Document::analysed(std::nullopt, text, empty);
}

// Line 0 "wire a;  " with two trailing blanks at 7..9, line 1 "wire b;" at 10..17, line 2 "wire c;\t" at 18..26.
const std::string Text = "wire a;  \nwire b;\nwire c;\t\n";

Violation finding(std::uint32_t start, std::uint32_t end, std::vector<Edit> edits,
                  Applicability applicability = Applicability::Safe, std::string_view rule = "no-trailing-whitespace") {
  return {.message = "trailing blanks",
          .fix = vlog_linter::Fix{std::move(edits), applicability},
          .rule = rule,
          .range = {start, end},
          .severity = vlog_linter::Severity::Style};
}

EditorRange whole_line(std::uint32_t start, std::uint32_t end) { return {{0, start}, {0, end}}; }

std::vector<Action> actions(const Document& document, EditorRange range, LintKinds kinds,
                            const std::vector<Violation>& findings) {
  const auto diagnostic_range = [&](std::uint32_t start, std::uint32_t end) {
    return EditorRange{document.line_index.utf16_position(document.text(), start),
                       document.line_index.utf16_position(document.text(), end)};
  };
  return code_actions(document, range, kinds, findings, diagnostic_range);
}

std::vector<std::string> titles(const std::vector<Action>& list) {
  std::vector<std::string> result;
  for (const Action& action : list) result.push_back(action.title);
  return result;
}

TEST(LintActions, OnlyChoosesTheGroups) {
  struct Case {
    std::optional<std::vector<std::string>> only;
    bool quick_fixes;
    bool fix_all;
  };
  const Case cases[] = {
      {std::nullopt, true, true},
      {std::vector<std::string>{}, false, false},
      {std::vector<std::string>{"quickfix"}, true, false},
      {std::vector<std::string>{"source"}, false, true},
      {std::vector<std::string>{"source.fixAll"}, false, true},
      {std::vector<std::string>{"source.fixAll.tarvex"}, false, true},
      {std::vector<std::string>{"refactor"}, false, false},
      {std::vector<std::string>{"QuickFix", "source.fixAll.tarvex.more"}, false, false},
  };
  for (const Case& c : cases) {
    const LintKinds kinds = LintKinds::wanted(c.only);
    EXPECT_EQ(kinds.quick_fixes, c.quick_fixes);
    EXPECT_EQ(kinds.fix_all, c.fix_all);
  }
}

TEST(LintActions, AQuickFixMeetsItsFindingAndTheFixAllTakesTheWholeDocument) {
  const Document document = open(Text);
  const std::vector<Violation> findings{finding(7, 9, {{{7, 9}, ""}}), finding(25, 26, {{{25, 26}, ""}})};

  // A caret just after the finding still meets it; the other finding is on another line.
  const std::vector<Action> at_caret = actions(document, whole_line(9, 9), {}, findings);
  ASSERT_EQ(at_caret.size(), 2u);
  EXPECT_EQ(at_caret[0].title, "tarvex: no whitespace at the end of a line [no-trailing-whitespace]");
  EXPECT_EQ(at_caret[0].kind, QuickFix);
  EXPECT_TRUE(at_caret[0].preferred);
  ASSERT_TRUE(at_caret[0].diagnostic);
  EXPECT_EQ(at_caret[0].diagnostic->severity, 3);
  EXPECT_EQ(at_caret[0].edits, (std::vector<TextEdit>{{whole_line(7, 9), ""}}));

  EXPECT_EQ(at_caret[1].title, FixAllTitle);
  EXPECT_EQ(at_caret[1].kind, FixAll);
  EXPECT_FALSE(at_caret[1].diagnostic);
  EXPECT_EQ(at_caret[1].edits, (std::vector<TextEdit>{{{{0, 0}, {3, 0}}, "wire a;\nwire b;\nwire c;\n"}}));

  // On line 1 nothing is found, yet the document can still be fixed as a whole.
  EXPECT_THAT(titles(actions(document, {{1, 0}, {1, 3}}, {}, findings)), testing::ElementsAre(FixAllTitle));
}

TEST(LintActions, UnsafeAndCollidingFixes) {
  const Document document = open(Text);
  // The two overlap: both are offered, and the fix-all takes the one that starts first, here the second.
  const std::vector<Violation> overlapping{finding(7, 9, {{{8, 9}, "_"}}, Applicability::Safe, "no-tabs"),
                                           finding(7, 9, {{{7, 9}, ""}})};
  const std::vector<Action> both = actions(document, whole_line(7, 9), {}, overlapping);
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[2].edits[0].new_text, "wire a;\nwire b;\nwire c;\t\n");

  // A fix whose own edits overlap is offered alone but kept out of the fix-all; so the fix-all is none here.
  const std::vector<Violation> self_overlapping{finding(7, 9, {{{7, 9}, ""}, {{8, 9}, "x"}})};
  EXPECT_THAT(titles(actions(document, whole_line(7, 9), {}, self_overlapping)),
              testing::ElementsAre("tarvex: no whitespace at the end of a line [no-trailing-whitespace]"));

  const std::vector<Violation> unsafe{finding(7, 9, {{{7, 9}, ""}}, Applicability::Unsafe)};
  EXPECT_TRUE(actions(document, whole_line(7, 9), {}, unsafe).empty());

  // Fixes that leave the text as it is give no fix-all.
  const std::vector<Violation> idle{finding(7, 9, {{{7, 9}, "  "}})};
  EXPECT_EQ(actions(document, whole_line(7, 9), {.quick_fixes = false}, idle).size(), 0u);
}

TEST(LintActions, EditsComeInPositionOrder) {
  const Document document = open(Text);
  const std::vector<Violation> findings{finding(7, 26, {{{25, 26}, ""}, {{7, 9}, ""}})};
  const std::vector<Action> list = actions(document, whole_line(7, 7), {.fix_all = false}, findings);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].edits, (std::vector<TextEdit>{{whole_line(7, 9), ""}, {{{2, 7}, {2, 8}}, ""}}));
}

}  // namespace
}  // namespace tarvex_server::features::code_action
