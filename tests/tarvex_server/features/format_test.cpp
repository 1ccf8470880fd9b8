#include "tarvex_server/features/format.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/format_auto_style.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_formatter/format.hpp"
#include "vlog_formatter/selection.hpp"

namespace tarvex_server::features::format {
namespace {

using state::Document;
using tarvex_core::FormatSettings;
using testing::HasSubstr;
using vlog_formatter::Placement;

Document open(const std::string& text, std::optional<base::Path> path = std::nullopt) {
  static const vlog_semantic::workspace::WorkspaceIndex empty;
  return Document::analysed(std::move(path), text, empty);
}

// The project file beats the editor's settings, which beat the editor's tab size, which beats the preset.
TEST(FormatSettings, EachSourceFillsWhatTheStrongerLeftOpen) {
  support::TempDir dir{{".git/HEAD", ""}};
  struct Case {
    const char* project;
    FormatSettings client;
    EditorOptions editor;
    std::size_t indent;
    std::size_t line_length;
    std::string_view style;
  };
  const Case cases[] = {
      {"", {}, {4, true}, 4, 100, "tarvex"},
      {"[format]\nstyle = \"google\"\n", {}, {4, true}, 2, 100, "google"},
      {"", {.style = "google"}, {4, true}, 2, 100, "google"},
      {"[format]\nstyle = \"tarvex\"\n", {}, {8, true}, 8, 100, "tarvex"},
      {"", {}, {9, true}, 2, 100, "tarvex"},
      {"", {}, {0, true}, 2, 100, "tarvex"},
      {"", {}, {4, false}, 2, 100, "tarvex"},
      {"indent = 3\n", {.indent = 6}, {4, true}, 3, 100, "tarvex"},
      {"", {.indent = 6}, {4, true}, 6, 100, "tarvex"},
      {"line-length = 90\n", {.line_length = 120}, {}, 2, 90, "tarvex"},
      {"[format]\nstyle = \"nxp\"\n", {.style = "ansi"}, {4, true}, 2, 80, "nxp"},
      {"", {.indent = 2, .style = "ansi"}, {}, 2, 80, "ansi"},
  };
  for (const Case& c : cases) {
    dir.write("tarvex.toml", c.project);
    const Settings settings = settings_for(base::Path(dir.absolute("a.sv")), c.client, c.editor);
    EXPECT_EQ(settings.problem, std::nullopt) << c.project;
    EXPECT_EQ(settings.config.indent, c.indent) << c.project << " tab " << c.editor.tab_size;
    EXPECT_EQ(settings.config.line_length, c.line_length) << c.project;
    EXPECT_EQ(settings.config.style.name, c.style) << c.project;
  }
}

TEST(FormatSettings, AutoKeepsTheDefaultValuesAndTheExplicitChoices) {
  support::TempDir dir{{".git/HEAD", ""}, {"tarvex.toml", "[format]\nbegin = \"own-line\"\n"}};
  const Settings settings = settings_for(base::Path(dir.absolute("a.sv")), {.style = "auto"}, {4, true});
  EXPECT_TRUE(settings.config.automatic);
  EXPECT_EQ(settings.config.style, vlog_formatter::Style{});
  EXPECT_EQ(settings.config.explicit_choices.begin, Placement::OwnLine);
  EXPECT_EQ(settings.config.indent, 4u);
}

TEST(FormatSettings, ABrokenProjectFileGivesTheEditorsSettingsAndTheReason) {
  support::TempDir dir{{".git/HEAD", ""}, {"tarvex.toml", "indent = = 3\n"}};
  const Settings settings = settings_for(base::Path(dir.absolute("a.sv")), {.style = "ansi"}, {});
  ASSERT_TRUE(settings.problem);
  EXPECT_THAT(*settings.problem, HasSubstr("tarvex.toml"));
  EXPECT_EQ(settings.config.style.name, "ansi");
  EXPECT_EQ(settings_for(std::nullopt, {}, {}).problem, std::nullopt);
}

TEST(FormatRanges, EditorRangesBecomeMergedLines) {
  struct Case {
    std::vector<EditorRange> ranges;
    std::vector<vlog_formatter::LineRange> lines;
  };
  const Case cases[] = {
      {{{{2, 0}, {5, 0}}}, {{3, 5}}},
      {{{{2, 0}, {5, 1}}}, {{3, 6}}},
      {{{{7, 3}, {7, 3}}}, {{8, 8}}},
      {{{{7, 0}, {7, 0}}}, {{8, 8}}},
      {{{{0, 0}, {2, 4}}, {{3, 0}, {5, 2}}}, {{1, 6}}},
      {{{{4, 0}, {5, 2}}, {{0, 0}, {2, 4}}}, {{1, 3}, {5, 6}}},
      {{{{UINT32_MAX, 0}, {UINT32_MAX, 1}}}, {{UINT32_MAX, UINT32_MAX}}},
  };
  for (const Case& c : cases) EXPECT_EQ(covered_lines(c.ranges), c.lines);
}

// The document's text with the edit made in it; positions are counted in bytes, which the texts here keep to.
std::string applied(const Document& document, const TextEdit& edit) {
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  const auto offset = [&](vlog_parser::Utf16Position at) { return starts[at.line] + at.character; };
  std::string text(document.text());
  return text.replace(offset(edit.range.start), offset(edit.range.end) - offset(edit.range.start), edit.new_text);
}

// The edit runs from the start of the first line that changed to where the texts end alike, so that an editor keeps a
// caret where it stands in the lines before, and in the text after, as after a `;` just typed.
TEST(FormatRanges, OneEditOverTheChangedLinesOrNone) {
  const std::string text =
      "module m;\n"
      "  assign   a = b;\n"
      "  always @* begin\n"
      "    x   =  1;\n"
      "  end\n"
      "endmodule";
  struct Case {
    std::string text;
    EditorRange selection;
    EditorRange replaced;
    std::string new_text;
  };
  const Case cases[] = {
      {text, {{1, 0}, {1, 0}}, {{1, 0}, {1, 10}}, "  assign"},
      {text, {{3, 4}, {3, 4}}, {{3, 0}, {3, 10}}, "    x ="},
      // The unchanged `always` line between the two changed ones is part of the edit.
      {text, {{1, 0}, {4, 0}}, {{1, 0}, {3, 10}}, "  assign a = b;\n  always @* begin\n    x ="},
      // A change on the last line, which has no line break.
      {"x = 1;\ny   =  2;", {{1, 0}, {1, 0}}, {{1, 0}, {1, 6}}, "y ="},
      // Lines that join: the edit covers every line that went.
      {"module m;\n  assign a =\n    b;\nendmodule\n", {{1, 0}, {2, 0}}, {{1, 0}, {2, 3}}, "  assign a ="},
      {"module m;\r\n  wire   w;\r\nendmodule\r\n", {{1, 0}, {1, 0}}, {{1, 0}, {1, 8}}, "  wire"},
  };
  const vlog_formatter::Config config;
  for (const Case& c : cases) {
    const Document document = open(c.text);
    const Outcome outcome = ranges_formatting(document, config, std::span(&c.selection, 1));
    ASSERT_TRUE(outcome.edit) << c.text << outcome.failure.value_or("");
    EXPECT_EQ(outcome.edit->range, c.replaced) << c.text;
    EXPECT_EQ(outcome.edit->new_text, c.new_text) << c.text;
    EXPECT_EQ(applied(document, *outcome.edit),
              *vlog_formatter::format_selection(c.text, config, covered_lines(std::span(&c.selection, 1))));
  }

  const Document document = open(text);
  EXPECT_EQ(ranges_formatting(document, config, {}), Outcome{});
  const Document formatted = open(*vlog_formatter::format_text(text, config));
  const EditorRange all{{0, 0}, {6, 0}};
  EXPECT_EQ(ranges_formatting(formatted, config, std::span(&all, 1)), Outcome{});
}

TEST(FormatRanges, ASyntaxErrorOutsideTheSelectionDoesNotStopIt) {
  const Document document = open(
      "module m;\n"
      "assign   a = b;\n"
      "endmodule\n"
      "module broken(;\n"
      "endmodule\n");
  const EditorRange selected{{1, 0}, {1, 5}};
  const Outcome outcome = ranges_formatting(document, {}, std::span(&selected, 1));
  ASSERT_TRUE(outcome.edit) << outcome.failure.value_or("");
  EXPECT_EQ(applied(document, *outcome.edit),
            "module m;\n"
            "  assign a = b;\n"
            "endmodule\n"
            "module broken(;\n"
            "endmodule\n");

  const EditorRange on_error{{3, 0}, {3, 3}};
  const Outcome refused = ranges_formatting(document, {}, std::span(&on_error, 1));
  EXPECT_EQ(refused.edit, std::nullopt);
  EXPECT_THAT(refused.failure.value_or(""), HasSubstr("cannot format the selection: it contains a syntax error"));
}

TEST(FormatDocument, AnEditEndsAtTheTextsEndInUtf16) {
  const Document document = open("module m; // \xc3\xa9\xf0\x9f\x98\x80\nwire   w;\nendmodule");
  std::optional<TextEdit> edit = whole_document_edit(document, "x");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->range, (EditorRange{{0, 0}, {2, 9}}));
  EXPECT_EQ(whole_document_edit(document, std::string(document.text())), std::nullopt);
}

}  // namespace
}  // namespace tarvex_server::features::format

namespace tarvex_server::features::auto_style {
namespace {

using state::Document;

Document open(const std::string& text) {
  static const vlog_semantic::workspace::WorkspaceIndex empty;
  return Document::analysed(std::nullopt, text, empty);
}

vlog_formatter::Config automatic() { return {.automatic = true}; }

// Laid out with `begin` on its own line: only some presets keep that.
const std::string OwnLineBegin =
    "module m;\n"
    "    always @*\n"
    "    begin\n"
    "        x = 1;\n"
    "    end\n"
    "endmodule\n";

TEST(AutoStyles, TheWholeDocumentsChoiceHoldsForItsSelections) {
  AutoStyles styles;
  const Document document = open(OwnLineBegin);
  const format::Outcome whole = styles.format_document("file:///a.sv", document, automatic());
  ASSERT_EQ(whole.failure, std::nullopt);
  const vlog_formatter::Style* chosen = styles.remembered("file:///a.sv");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->begin, vlog_formatter::Placement::OwnLine);

  const vlog_formatter::Config concrete = styles.concrete("file:///a.sv", document, automatic());
  EXPECT_FALSE(concrete.automatic);
  EXPECT_EQ(concrete.style.name, chosen->name);
  EXPECT_EQ(concrete.indent, 2u);  // the configuration's, not the preset's

  // A fixed style forgets the choice.
  styles.format_document("file:///a.sv", document, {});
  EXPECT_EQ(styles.remembered("file:///a.sv"), nullptr);
}

TEST(AutoStyles, TheOldestOfSixtyFiveIsDropped) {
  AutoStyles styles;
  for (int i = 0; i <= 64; ++i) styles.remember("file:///" + std::to_string(i), vlog_formatter::Presets[3]);
  EXPECT_EQ(styles.remembered("file:///0"), nullptr);
  EXPECT_NE(styles.remembered("file:///1"), nullptr);
  EXPECT_NE(styles.remembered("file:///64"), nullptr);
}

TEST(AutoStyles, OnlyAChangeOfTheWholeTextMakesAChoiceStale) {
  const Document document = open(OwnLineBegin);
  const std::string uri = "file:///a.sv";
  struct Case {
    std::vector<Change> changes;
    bool stale;
  };
  const std::string whole = OwnLineBegin;
  const Case cases[] = {
      {{{vlog_parser::Utf16Position{1, 2}, "x"}}, false},
      {{{std::nullopt, whole}}, true},
      {{{vlog_parser::Utf16Position{0, 0}, whole}}, true},
      {{{vlog_parser::Utf16Position{0, 0}, "module m;\n"}}, false},
  };
  for (const Case& c : cases) {
    AutoStyles styles;
    styles.remember(uri, vlog_formatter::Presets[4]);  // microsoft, which this text is not laid out in
    styles.changed(uri, c.changes, whole);
    const vlog_formatter::Config concrete = styles.concrete(uri, document, automatic());
    EXPECT_EQ(concrete.style.name == "microsoft", !c.stale) << concrete.style.name;
  }
}

TEST(AutoStyles, AFailedInferenceKeepsTheStaleChoiceOrTakesTheDefault) {
  const Document broken = open("module m(;\n");
  AutoStyles styles;
  vlog_formatter::Config config = automatic();
  config.explicit_choices.begin = vlog_formatter::Placement::OwnLine;
  const vlog_formatter::Config fallback = styles.concrete("file:///b.sv", broken, config);
  EXPECT_EQ(fallback.style.name, "tarvex");
  EXPECT_EQ(fallback.style.begin, vlog_formatter::Placement::OwnLine);

  styles.remember("file:///b.sv", vlog_formatter::Presets[3]);
  const std::vector<Change> pasted{{std::nullopt, "module m(;\n"}};
  styles.changed("file:///b.sv", pasted, "module m(;\n");
  EXPECT_EQ(styles.concrete("file:///b.sv", broken, config).style.name, "ansi");
  EXPECT_EQ(styles.concrete("file:///b.sv", broken, config).style.name, "ansi");
}

}  // namespace
}  // namespace tarvex_server::features::auto_style
