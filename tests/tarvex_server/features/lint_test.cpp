#include "tarvex_server/features/lint.hpp"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "base/text.hpp"
#include "tarvex_server/features/lint_trace.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::lint {
namespace {

using state::Document;
using testing::ElementsAre;
using testing::IsEmpty;
using vlog_linter::Severity;

// Trailing blanks on line 2, a tab on line 3, and a line of 61 characters on line 4.
const std::string Untidy =
    "module untidy;\n"
    "  wire a; \n"
    "\twire b;\n"
    "  wire [7:0] c = 8'h00; // a comment that makes this line long enough\n"
    "endmodule\n";

class LintTest : public testing::Test {
 protected:
  // The repository's top ends the search for a configuration.
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;
  ClientLint client;
  std::optional<tarvex_project::Census> census;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }

  // What a scan, or an edit of an open buffer, gives the index.
  void index(const std::string& name, const std::string& text) {
    vlog_semantic::workspace::FileFacts facts = vlog_semantic::workspace::analyzed_facts(path(name), text).facts;
    if (census) {
      tarvex_project::update_counted(workspace.index(), *census, std::move(facts));
    } else {
      workspace.index().update_facts(std::move(facts));
    }
    for (Document& document : documents_) document.refresh_overlay(workspace.index());
  }

  Document& open(const std::string& name, const std::string& text) {
    return documents_.emplace_back(Document::analysed(path(name), text, workspace.index()));
  }

  LintRun run_for(const Document& document) {
    spelling_ = index_spelling(workspace, document);
    return LintRun::for_document(Project::of(workspace, client, census ? &*census : nullptr), parts(document));
  }

  Findings found_in(const Document& document) { return found(parts(document), document.lint, run_for(document)); }

  // "rule@line" of each finding.
  std::vector<std::string> findings(const Document& document) {
    std::vector<std::string> described;
    for (const vlog_linter::Violation& violation : *found_in(document)) {
      described.push_back(
          fmt::format("{}@{}", violation.rule, document.line_index.line_col(violation.range.start).line));
    }
    return described;
  }

 private:
  DocumentParts parts(const Document& document) const {
    return DocumentParts::of(document, spelling_ ? &*spelling_ : nullptr);
  }

  std::deque<Document> documents_;
  std::optional<base::Path> spelling_;
};

TEST_F(LintTest, ProjectFileEditorSettingsAndWaiverFilesEachSelectTheFindings) {
  Document& document = open("untidy.sv", Untidy);
  EXPECT_THAT(findings(document), ElementsAre("no-trailing-whitespace@2", "no-tabs@3"));

  dir.write("tarvex.toml", "[lint]\nselect = [\"no-tabs\", \"posix-eof\"]\n");
  EXPECT_THAT(findings(document), ElementsAre("no-tabs@3")) << "the project's select replaces the defaults";

  dir.write("tarvex.toml", "[lint]\nignore = [\"no-tabs\"]\nselect = [\"style\"]\n");
  EXPECT_THAT(findings(document), ElementsAre("no-trailing-whitespace@2"));

  client.ignore = {"no-trailing-whitespace"};
  EXPECT_THAT(findings(document), ElementsAre("no-tabs@3")) << "the editor's ignore replaces the project's";

  dir.write("lint/project.waive", "waive --rule=no-tabs --line=3\n");
  dir.write("tarvex.toml", "[lint]\nselect = [\"style\"]\nwaivers = [\"lint/project.waive\"]\n");
  dir.write("mine.waive", "waive --rule=posix-eof\n");
  client.waivers = {"mine.waive"};
  workspace.roots = {path("")};
  EXPECT_THAT(findings(document), IsEmpty()) << "the project's and the editor's waiver files both hold";
}

TEST_F(LintTest, AProjectKeyWinsOverTheSameEditorSetting) {
  struct Case {
    std::string toml;
    std::optional<std::uint64_t> client_length;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, {}},
      {"", 50, {"line-length@4"}},
      {"line-length = 40\n", 120, {"line-length@4"}},
      {"line-length = 120\n", 50, {}},
      {"[format]\nstyle = \"google\"\n", std::nullopt, {}},
      // An option of the rule itself is no key of the same name: the editor's value of it wins.
      {"[lint.line-length]\nlength = 50\n", std::nullopt, {"line-length@4"}},
  };
  for (const Case& each : cases) {
    dir.write("tarvex.toml", each.toml);
    client.line_length = each.client_length;
    client.select = {"line-length"};
    Document& document = open("untidy.sv", Untidy);
    EXPECT_EQ(findings(document), each.expected) << each.toml << " with lineLength " << each.client_length.value_or(0);
  }

  client.options.insert("line-length", "length", std::int64_t{200});
  EXPECT_THAT(findings(open("untidy.sv", Untidy)), IsEmpty());
}

TEST_F(LintTest, IndentAndLineLengthComeFromTheStylePresetWhenNothingSetsThem) {
  client.format_style = "google";
  const LintRun preset = run_for(open("a.sv", "module a; endmodule\n"));
  EXPECT_EQ(preset.line_length, vlog_formatter::preset("google")->line_length);
  EXPECT_EQ(preset.indent, vlog_formatter::preset("google")->indent);

  client.format_style = "auto";
  client.indent = 4;
  const LintRun unknown = run_for(open("a.sv", "module a; endmodule\n"));
  EXPECT_EQ(unknown.line_length, 100u);
  EXPECT_EQ(unknown.indent, 4u);

  // A buffer that is no file has no project, only the editor's settings.
  dir.write("tarvex.toml", "indent = 8\n");
  const Document buffer = Document::analysed(std::nullopt, "module a; endmodule\n", workspace.index());
  const LintRun alone = run_for(buffer);
  EXPECT_EQ(alone.indent, 4u);
  EXPECT_FALSE(alone.config_problems.config);
}

TEST(EnabledRules, FollowTheEditorsSwitchesOverTheProjectsLists) {
  const auto names = [](const ClientLint& client, std::vector<std::string> select, std::vector<std::string> ignore,
                        vlog_linter::Sight sight = vlog_linter::Sight::OneFile) {
    std::vector<std::string_view> chosen;
    for (const Rule* rule : enabled_rules(client, select, ignore, sight)) chosen.push_back(rule->name);
    return chosen;
  };
  const auto contains = [](std::string_view name) { return testing::Contains(name); };
  ClientLint client;

  EXPECT_THAT(names(client, {}, {}), testing::Not(contains("unknown-port")));
  EXPECT_THAT(names(client, {}, {}, vlog_linter::Sight::Project), contains("unknown-port"));
  EXPECT_THAT(names(client, {"unknown-port"}, {}), ElementsAre("unknown-port"))
      << "a rule named explicitly runs even without the project";
  EXPECT_THAT(names(client, {"no-tabs", "forbid-defparam"}, {}), ElementsAre("forbid-defparam", "no-tabs"))
      << "in the registry's order";

  client.select = {"warning"};
  const std::vector<std::string_view> warnings = names(client, {"no-tabs"}, {});
  EXPECT_THAT(warnings, testing::Not(contains("no-tabs")));
  for (const std::string_view name : warnings) EXPECT_EQ(vlog_linter::rule_by_name(name)->severity, Severity::Warning);
  EXPECT_FALSE(warnings.empty());

  client.select = {"no-such-rule"};
  EXPECT_THAT(names(client, {"no-tabs"}, {}), IsEmpty()) << "the editor's list names nothing, so nothing runs";

  client.select = {};
  client.rules = {{"unknown-port", true}, {"no-such-rule", true}};
  client.ignore = {"unknown-port"};
  EXPECT_THAT(names(client, {}, {}), testing::Not(contains("unknown-port"))) << "exclusion comes last";
  client.ignore = {};
  EXPECT_THAT(names(client, {}, {}), contains("unknown-port"));

  client.rules = {};
  client.severity[Severity::Style] = false;
  EXPECT_THAT(names(client, {"no-tabs", "forbid-defparam"}, {}), ElementsAre("forbid-defparam"));
}

TEST_F(LintTest, ConfigurationProblemsAreCollectedAndToldOncePerConfiguration) {
  dir.write("tarvex.toml",
            "[lint]\nselect = [\"no-tabs\", \"nonsense\"]\nignore = [\"error\"]\nwaivers = [\"missing.waive\", "
            "\"bad.waive\"]\n"
            "[lint.line-length]\nlength = \"wide\"\n[lint.no-rule]\nx = 1\n");
  dir.write("bad.waive", "waive --rule=no-tabs\nwaive now\n");
  const std::string toml = path("tarvex.toml").display();
  const LintRun run = run_for(open("a.sv", "module a;\n\twire w;\nendmodule\n"));
  EXPECT_THAT(
      run.config_problems.messages,
      ElementsAre(toml + ":6: rule `line-length` `length` expects an integer, found `\"wide\"`",
                  toml + ":8: unknown rule `no-rule`", testing::StartsWith(toml + ":2: unknown rule: nonsense ("),
                  testing::StartsWith(toml + ":4: " + path("missing.waive").display() + ": "),
                  testing::StartsWith(path("bad.waive").display() + ":2: ")));
  EXPECT_EQ(run.config_problems.config, path("tarvex.toml"));
  EXPECT_THAT(findings(open("a.sv", "module a;\n\twire w;\nendmodule\n")), IsEmpty())
      << "the good line of a waiver file still holds";

  lint_project::ProblemLog log;
  EXPECT_EQ(log.unsaid(run.config_problems).size(), 5u);
  for (const char* other : {"b.sv", "c.sv"}) {
    EXPECT_THAT(log.unsaid(run_for(open(other, "module b; endmodule\n")).config_problems), IsEmpty());
  }

  // A problem that comes up later under the same configuration is told when it comes.
  dir.write("missing.waive", "waive --rule=no-tabs\n");
  dir.write("bad.waive", "waive\n");
  EXPECT_THAT(
      log.unsaid(run_for(open("a.sv", "")).config_problems),
      ElementsAre(
          path("bad.waive").display() + ":1: " +
          run_for(open("a.sv", "")).config_problems.messages.back().substr(path("bad.waive").display().size() + 4)));

  // Mending the configuration and breaking it again tells it again.
  dir.write("tarvex.toml", "[lint]\nselect = [\"no-tabs\"]\n");
  EXPECT_THAT(log.unsaid(run_for(open("a.sv", "")).config_problems), IsEmpty());
  dir.write("tarvex.toml", "[lint]\nselect = [\"nonsense\"]\n");
  const LintRun broken = run_for(open("a.sv", ""));
  EXPECT_THAT(log.unsaid(broken.config_problems),
              ElementsAre(testing::StartsWith(toml + ":2: unknown rule: nonsense (")));
  EXPECT_THAT(broken.rules, testing::Not(IsEmpty())) << "a select list left empty falls back to the defaults";

  // Neither the editor's waiver files nor a document that no configuration governs tell anything here; the editor's
  // files are told about when its settings are applied.
  std::filesystem::remove(dir.absolute("tarvex.toml"));
  client.waivers = {path("gone.waive").bytes()};
  const LintRun free = run_for(open("a.sv", ""));
  EXPECT_THAT(free.config_problems.messages, IsEmpty());
  EXPECT_THAT(log.unsaid(free.config_problems), IsEmpty());
  EXPECT_THAT(editor_waiver_warnings(client, {}),
              ElementsAre(testing::AllOf(
                  testing::StartsWith("tarvex: tarvex.lint.waivers: " + path("gone.waive").display() + ": "),
                  testing::EndsWith("; ignored"))));
}

TEST_F(LintTest, FingerprintFollowsOnlyTheProjectsOwnLintSettings) {
  const auto fingerprint_of = [&](const std::string& toml) {
    dir.write("tarvex.toml", toml);
    return run_for(open("a.sv", "")).config_problems.fingerprint;
  };
  const std::uint64_t first = fingerprint_of("[lint]\nselect = [\"no-tabs\", \"posix-eof\"]\n");
  EXPECT_NE(first, fingerprint_of("[lint]\nselect = [\"posix-eof\", \"no-tabs\"]\n"));
  EXPECT_NE(first, fingerprint_of("[lint]\nselect = [\"no-tabs\", \"posix-eof\"]\nignore = []\n"));
  EXPECT_NE(first, fingerprint_of("[lint]\nselect = [\"no-tabs\", \"posix-eof\"]\n[lint.line-length]\nlength = 90\n"));
  client.select = {"error"};
  client.line_length = 50;
  EXPECT_EQ(first, fingerprint_of("[lint]\nselect = [\"no-tabs\", \"posix-eof\"]\n"));
}

// `top` connects `.b`, which only an unsaved edit of `leaf.sv` gives the module.
TEST_F(LintTest, AnUnknownPortFollowsTheBufferOfAnotherFile) {
  for (const bool with_census : {false, true}) {
    if (with_census) census = tarvex_project::Census::of(workspace.index());
    const std::string top = "module top;\n  wire x, y;\n  leaf u (.a(x), .b(y));\nendmodule\n";
    index("top.sv", top);
    index("leaf.sv", "module leaf (input a);\nendmodule\n");
    Document& document = open("top.sv", top);
    EXPECT_THAT(findings(document), testing::Contains("unknown-port@3"));

    index("leaf.sv", "module leaf (input a, input b);\nendmodule\n");
    EXPECT_THAT(findings(document), testing::Not(testing::Contains("unknown-port@3")));

    index("leaf.sv", "module leaf (input a);\nendmodule\n");
    EXPECT_THAT(findings(document), testing::Contains("unknown-port@3"));
  }
}

// Every pause while typing lints what is there, however broken, with the project in sight.
TEST_F(LintTest, EveryPrefixOfATextIsLinted) {
  const std::string text =
      "`define W 8\n"
      "package p; typedef logic [`W-1:0] byte_t; endpackage\n"
      "module top import p::*; #(parameter int N = 2) (input logic clk, output byte_t q);\n"
      "  byte_t r [N];\n"
      "  leaf #(.W(N)) u (.a(clk), .b(), .*);\n"
      "  always_ff @(posedge clk) begin : seq\n"
      "    for (int i = 0; i < N; i++) r[i] <= r[i] + 8'h1; // tarvex: waive truncated-numeric-literal\n"
      "  end\n"
      "  assign q = r[0];\n"
      "endmodule\n";
  index("leaf.sv", "module leaf #(parameter W = 1) (input a, output b);\nendmodule\n");
  client.select = {"error", "warning", "style"};
  std::size_t linted = 0;
  for (std::size_t size = 0; size <= text.size(); ++size) {
    Document& document = open("top.sv", text.substr(0, size));
    const Findings findings = found_in(document);
    ASSERT_TRUE(std::ranges::is_sorted(*findings, {}, [](const auto& each) { return each.range.start; })) << size;
    linted += findings->size();
  }
  EXPECT_GT(linted, 0u);
}

// The parse reports the missing `end` of the `if` and reads on; it leaves no mark in the tree.
TEST_F(LintTest, AModuleWhoseParseReportedAnErrorIsNotJudgedByWhatItsTreeHolds) {
  const std::string text =
      "module m(input logic clk, input logic [1:0] s, output logic y);\n"
      "  logic a;\n"
      "  logic a;\n"
      "  always_ff @(posedge clk) begin\n"
      "    if (s[0]) begin\n"
      "      y <= a;\n"
      "    case (s)\n"
      "      2'd0: y <= 1'b0;\n"
      "    endcase\n"
      "  end\n"
      "endmodule\n";
  const Document& document = open("m.sv", text);
  ASSERT_FALSE(document.parse_diagnostics.empty());
  const std::vector<std::string> found = findings(document);
  EXPECT_THAT(found, testing::Not(testing::Contains("duplicate-declaration@3")));
  EXPECT_THAT(found, testing::Not(testing::Contains("case-missing-default@7")));
}

// A class whose methods live in a file of their own, which its body includes.
TEST_F(LintTest, TheMethodsOfAFileIncludedInAClassBodyStateNoLifetime) {
  const std::string methods = "task run_all(int k);\n  n = k;\nendtask\n";
  for (const bool with_census : {false, true}) {
    if (with_census) census = tarvex_project::Census::of(workspace.index());
    index("my_seq_tasks.svh", methods);
    index("other.sv", "module other;\nendmodule\n");
    Document& document = open("my_seq_tasks.svh", methods);
    EXPECT_THAT(findings(document), ElementsAre("explicit-task-lifetime@1")) << "nothing includes it yet";

    index("my_seq.sv", "class my_seq;\n  int n;\n  `include \"my_seq_tasks.svh\"\nendclass\n");
    EXPECT_THAT(findings(document), IsEmpty());
    index("my_seq.sv", "class my_seq;\n  int n;\nendclass\n`include \"my_seq_tasks.svh\"\n");
    EXPECT_THAT(findings(document), ElementsAre("explicit-task-lifetime@1"));
  }
}

TEST_F(LintTest, TheOnlyFileOfTheIndexHasNoOracle) {
  const std::string text = "module a;\nendmodule\n";
  index("a.sv", text);
  const LintRun alone = run_for(open("a.sv", text));
  EXPECT_FALSE(alone.oracle);
  EXPECT_THAT(alone.rules, testing::Not(testing::Contains(&vlog_linter::rules::UnknownPort)));

  const LintRun unscanned = run_for(open("new.sv", text));
  ASSERT_TRUE(unscanned.oracle) << "a document outside the index sees every file in it";
  EXPECT_FALSE(unscanned.oracle->self());
  EXPECT_THAT(unscanned.rules, testing::Contains(&vlog_linter::rules::UnknownPort));
}

TEST_F(LintTest, TheSlotGivesTheSameFindingsOnlyUnderTheSameSetUp) {
  Document& document = open("untidy.sv", Untidy);
  const Findings first = found_in(document);
  EXPECT_EQ(found_in(document), first) << "the very same list";

  client.options.insert("line-length", "length", std::int64_t{50});
  const Findings other = found_in(document);
  EXPECT_NE(other, first);
  EXPECT_EQ(found_in(document), other);
  client.options = {};
  EXPECT_NE(found_in(document), first) << "only one set-up is held";

  const Findings before_waiver = found_in(document);
  dir.write("w.waive", "waive --rule=no-tabs\n");
  client.waivers = {path("w.waive").bytes()};
  const Findings waived = found_in(document);
  EXPECT_NE(waived, before_waiver);
  dir.write("w.waive", "waive --rule=no-tabs --line=1\n");
  EXPECT_NE(found_in(document), waived) << "a changed waiver text is a changed set-up";

  const Findings held = found_in(document);
  document.refresh_overlay(workspace.index());
  EXPECT_NE(found_in(document), held);
}

TEST(LintSnapshotKey, ComparesEveryField) {
  const lint_snapshot::Key key{.rules = {"a", "b"}, .waiver_files = {{"w", "x"}}, .line_length = 100, .indent = 2};
  std::vector<lint_snapshot::Key> changed(6, key);
  changed[0].rules = {"b", "a"};
  changed[1].waiver_files[0].text = "y";
  changed[2].options.insert("no-tabs", "x", true);
  changed[3].line_length = 99;
  changed[4].indent = 3;
  changed[5].has_oracle = true;
  for (const lint_snapshot::Key& other : changed) EXPECT_FALSE(other == key);
  EXPECT_TRUE(lint_snapshot::Key(key) == key);
}

// What `tarvex check` prints for the files, and the same line for each finding of each file opened as a document.
class CommandLineTest : public LintTest {
 protected:
  void expect_same_findings(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string names;
    for (const auto& [name, text] : files) {
      dir.write(name, text);
      if (files.size() > 1) index(name, text);
      names += " " + name;
    }
    const std::string command = "PATH='" TARVEX_BIN_DIR "':$PATH; tarvex check" + names + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::vector<std::string> expected;
    const std::string printed = dir.read("out.txt");
    for (const std::string_view line : base::split(printed, '\n')) {
      if (!line.empty()) expected.emplace_back(line);
    }

    std::vector<std::string> reported;
    for (const auto& [name, text] : files) {
      Document& document = open(name, text);
      for (const vlog_linter::Violation& violation : *found_in(document)) {
        const vlog_parser::LineCol at = document.line_index.line_col(violation.range.start);
        reported.push_back(fmt::format("{}:{}:{}: {}: {} [{}]", name, at.line, at.col,
                                       vlog_linter::word_of(violation.severity), violation.message, violation.rule));
      }
    }
    EXPECT_GE(expected.size(), 4u) << dir.read("err.txt") << printed;
    EXPECT_EQ(reported, expected);
  }
};

TEST_F(CommandLineTest, OneFileUnderAProjectFileAndAWaiverFile) {
  dir.write("tarvex.toml",
            "line-length = 60\n[lint]\nselect = [\"style\", \"warning\", \"explicit-begin\"]\n"
            "ignore = [\"module-filename\"]\nwaivers = [\"w.waive\"]\n[lint.explicit-begin]\nelse_enable = false\n");
  dir.write("w.waive", "waive --rule=no-tabs --line=4\n");
  expect_same_findings({{"mixed.sv",
                         "module Mixed_Case (input clk, input d, output reg q);\n"
                         "  reg unused_r; \n"
                         "  always @(posedge clk) if (d) q = 1; else q = 0;\n"
                         "\twire t;\n"
                         "\twire u; // tarvex: waive no-tabs\n"
                         "  assign t = 8'hFFF + u;  // a comment that makes this line longer than sixty\n"
                         "endmodule"}});
}

// With other files in sight, the rules that ask about them answer alike from the index and from the command line's
// own reading of the files.
TEST_F(CommandLineTest, FilesThatAskAboutEachOther) {
  expect_same_findings({
      {"pkg.sv", "package pkg;\n  parameter int P = 1;\n  typedef logic [P:0] word_t;\nendpackage\n"},
      {"leaf.sv",
       "module leaf #(parameter int W = 1) (input logic a, output logic b);\n  localparam int L = 2;\n"
       "  assign b = a;\nendmodule\n"},
      {"top.sv",
       "module top (input logic clk, output logic y);\n"
       "  import pkg::P;\n"
       "  logic unused_here, driven_nowhere, shared_name;\n"
       "  leaf #(.W(2), .L(3), .Q(1)) u (.a(clk), .b(y), .c(driven_nowhere));\n"
       "  assign shared_name = mystery;\n"
       "endmodule\n"},
      {"other.sv", "module other;\n  wire shared_name;\nendmodule\n"},
  });
}

TEST(Diagnostic, CarriesTheRuleAndItsClass) {
  const std::string text =
      "ab\n\nd\xc3\xa9"
      "f\n";
  const vlog_parser::LineIndex lines(text);
  const protocol::Positions positions(text, lines);
  for (const auto& [severity, expected] :
       {std::pair{Severity::Error, 1}, {Severity::Warning, 2}, {Severity::Style, 3}}) {
    const vlog_linter::Violation violation{.message = "m", .rule = "no-tabs", .range = {6, 6}, .severity = severity};
    const auto got = diagnostic(positions, violation);
    EXPECT_EQ(got.range, positions.diagnostic_range(6, 6));
    EXPECT_EQ(got.range, (protocol::Utf16Range{{2, 0}, {2, 3}})) << "an empty span shows its line";
    EXPECT_EQ(got.severity, expected);
    EXPECT_EQ(got.code, "no-tabs");
    EXPECT_EQ(got.message, "m");
  }
}

TEST(Fixable, DropsFixesThatWriteIntoAFormatOffRegion) {
  // The marker stands at 12 on a line that starts at 10: the fence covers the line's indentation too.
  const vlog_formatter::fence::Region region{.start = 12, .line_start = 10, .end = 20};
  const auto with_edit = [](std::uint32_t start, std::uint32_t end) {
    return vlog_linter::Violation{.message = fmt::format("{}-{}", start, end),
                                  .fix = vlog_linter::Fix{{{.range = {start, end}, .replacement = "x"}}},
                                  .rule = "no-tabs"};
  };
  const std::vector<vlog_linter::Violation> violations = {
      with_edit(5, 10),  with_edit(10, 10), with_edit(19, 25),
      with_edit(20, 20), with_edit(8, 8),   {.message = "no fix", .rule = "no-tabs", .range = {12, 13}}};
  std::vector<std::string> kept;
  for (const vlog_linter::Violation& violation : fixable(violations, {&region, 1}))
    kept.emplace_back(violation.message);
  EXPECT_THAT(kept, ElementsAre("5-10", "20-20", "8-8", "no fix"));
}

TEST_F(LintTest, TraceGroupsCountOnlyWhileArmed) {
  Document& document = open("untidy.sv", Untidy);
  lint_trace::trace() = {};
  found_in(document);
  EXPECT_EQ(lint_trace::trace().request.passes, 0u);
  EXPECT_EQ(lint_trace::trace().flush.passes, 0u);

  lint_trace::arm(true);
  lint_trace::set_in_flush(true);
  found_in(document);                                        // a hit
  found_in(open("other.sv", "module other;\nendmodule\n"));  // a miss
  lint_trace::arm(false);
  lint_trace::set_in_flush(false);

  const lint_trace::Group& flush = lint_trace::trace().flush;
  EXPECT_EQ(flush.passes, 2u);
  EXPECT_EQ(flush.snapshot, lint_trace::Snapshot::Miss);
  EXPECT_EQ(flush.violations, 0u) << "of the last document";
  EXPECT_EQ(lint_trace::trace().request.passes, 0u);

  lint_trace::Group group{.rules = 40, .passes = 1, .snapshot = lint_trace::Snapshot::Hit};
  group.lint = 1.005;
  EXPECT_EQ(group.fields(),
            "config=0.00ms build=0.00ms lint=1.00ms fence=0.00ms serialize=0.00ms passes=1 rules=40 violations=0 "
            "actions=0 waivers=0 toml=false fences=skipped snapshot=hit");
  lint_trace::trace() = {};
}

TEST(EditorWaivers, ARelativePathLiesBelowTheFirstRoot) {
  const std::vector<std::string> names = {"w.waive", "/abs/x.waive"};
  const std::vector<base::Path> roots = {"/r1", "/r2"};
  EXPECT_THAT(editor_waivers(names, roots), ElementsAre(base::Path("/r1/w.waive"), base::Path("/abs/x.waive")));
  EXPECT_THAT(editor_waivers(names, {}), ElementsAre(base::Path("w.waive"), base::Path("/abs/x.waive")));
}

}  // namespace
}  // namespace tarvex_server::features::lint
