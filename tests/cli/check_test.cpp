#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "tests/cli/shell.hpp"

namespace cli::check {
namespace {

using testing::_;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

std::string fmt_place(int line, int column) { return std::to_string(line) + ":" + std::to_string(column); }

const std::string Clean = "module clean;\nendmodule\n";
// A tab on line 3, blanks after its `;`, and no line feed at the end: three findings with safe fixes.
const std::string Untidy = "module untidy (output y_o);\n  wire a = 1'b0;\n\tassign y_o = a;   \nendmodule";
const std::string Tidied = "module untidy (output y_o);\n  wire a = 1'b0;\n  assign y_o = a;\nendmodule\n";
const std::string UntidyFindings =
    "untidy.sv:3:1: style: tab character; indent with spaces [no-tabs]\n"
    "untidy.sv:3:17: style: trailing whitespace [no-trailing-whitespace]\n"
    "untidy.sv:4:10: style: file does not end with a newline [posix-eof]\n";

TEST(Check, TellsEachFindingWhereItIs) {
  const Project project{{"clean.sv", Clean}, {"untidy.sv", Untidy}};
  EXPECT_THAT(project.run("tarvex check clean.sv"), Exits(0, "", ""));
  EXPECT_THAT(project.run("tarvex check --output-format json clean.sv"), Exits(0, "[]\n", ""));
  EXPECT_THAT(project.run("tarvex check untidy.sv clean.sv"), Exits(1, UntidyFindings, "found 3 violations\n"));

  EXPECT_THAT(project.run("tarvex check --output-format json --select posix-eof,no-tabs untidy.sv"),
              Exits(1,
                    R"([{"filename":"untidy.sv","rule":"no-tabs","severity":"style",)"
                    R"("message":"tab character; indent with spaces","location":{"line":3,"column":1},)"
                    R"("end_location":{"line":3,"column":2},"range":{"start":45,"end":46},)"
                    R"("fix":{"applicability":"safe","edits":[{"start":45,"end":46,"content":"  "}]}},)"
                    R"({"filename":"untidy.sv","rule":"posix-eof","severity":"style",)"
                    R"("message":"file does not end with a newline","location":{"line":4,"column":10},)"
                    R"("end_location":{"line":4,"column":10},"range":{"start":74,"end":74},)"
                    R"("fix":{"applicability":"safe","edits":[{"start":74,"end":74,"content":"\n"}]}}])"
                    "\n",
                    "found 2 violations\n"));

  // Both edits of one fix, and a finding without one.
  project.write("n.sv", "module nested (input a, b, c, d, e, output y);\n  assign y = a ? b ? c : d : e;\nendmodule\n");
  const nlohmann::json findings = nlohmann::json::parse(
      project.run("tarvex check --output-format json --select suggest-parentheses,module-filename n.sv").out);
  ASSERT_EQ(findings.size(), 2);
  EXPECT_EQ(findings[0]["rule"], "module-filename");
  EXPECT_EQ(findings[0]["fix"], nullptr);
  EXPECT_EQ(findings[1]["rule"], "suggest-parentheses");
  EXPECT_EQ(findings[1]["fix"]["edits"].size(), 2);

  // The findings of several files are one array, in the order of the files; a clean file adds nothing to it.
  const nlohmann::json all = nlohmann::json::parse(
      project
          .run("tarvex check --output-format json --select posix-eof,no-tabs,module-filename untidy.sv clean.sv n.sv")
          .out);
  std::vector<std::string> found;
  for (const nlohmann::json& finding : all)
    found.push_back(finding["filename"].get<std::string>() + " " + finding["rule"].get<std::string>());
  EXPECT_THAT(found, testing::ElementsAre("n.sv module-filename", "untidy.sv no-tabs", "untidy.sv posix-eof"));
}

TEST(Check, AFileThatCannotBeCheckedIsAnError) {
  const Project project{{"untidy.sv", Untidy}, {"broken.sv", "module broken;\n\twire a;\n/* open\n"}};
  project.link("unreadable.sv", "/proc/self/mem");
  EXPECT_THAT(project.run("tarvex check untidy.sv broken.sv unreadable.sv"),
              Exits(2, "broken.sv:2:1: style: tab character; indent with spaces [no-tabs]\n" + UntidyFindings,
                    MatchesRegex("error: broken.sv: lex error: 4:1: unterminated block comment\n"
                                 "error: unreadable.sv: [^\n]+\n"
                                 "found 4 violations, 2 files could not be checked\n")));
}

// What the parser skips no rule reads, so a file that does not parse was checked only in part.
TEST(Check, AFileThatDoesNotParseIsAnErrorAndItsFindingsStand) {
  const std::string unparsed = "module unparsed (input a_i, output y_o);\n\tassign y_o = a_i +;\nendmodule\n";
  const std::string error = "error: unparsed.sv: parse error: 2:20: expected expression (found \";\")\n";
  const Project project{{"unparsed.sv", unparsed}};
  EXPECT_THAT(project.run("tarvex check unparsed.sv"),
              Exits(2, "unparsed.sv:2:1: style: tab character; indent with spaces [no-tabs]\n",
                    error + "found 1 violation, 1 file could not be checked\n"));
  EXPECT_THAT(project.run("tarvex check --output-format json unparsed.sv"),
              Exits(2, HasSubstr(R"("rule":"no-tabs")"), error + "found 1 violation, 1 file could not be checked\n"));
  EXPECT_THAT(project.run("tarvex check --stdin-filename unparsed.sv - <unparsed.sv"),
              Exits(2, _, error + "found 1 violation, 1 file could not be checked\n"));

  // The error is that of the fixed text, whose columns have moved.
  EXPECT_THAT(project.run("tarvex check --fix unparsed.sv"),
              Exits(2, "",
                    "error: unparsed.sv: parse error: 2:21: expected expression (found \";\")\n"
                    "fixed 1 violation, 1 file could not be checked\n"));
  EXPECT_EQ(project.read("unparsed.sv"),
            "module unparsed (input a_i, output y_o);\n  assign y_o = a_i +;\nendmodule\n");
}

// "filename rule line:column message" of each entry of the JSON output, which must be the whole of standard output.
std::vector<std::string> json_entries(const std::string& out) {
  std::vector<std::string> entries;
  const nlohmann::json all = nlohmann::json::parse(out);
  for (const nlohmann::json& entry : all) {
    const nlohmann::json& at = entry["location"];
    const std::string place = at.is_null() ? "-" : fmt_place(at["line"].get<int>(), at["column"].get<int>());
    const std::string name = entry["filename"].is_null() ? "-" : entry["filename"].get<std::string>();
    entries.push_back(name + " " + entry["rule"].get<std::string>() + " " + place + " " +
                      entry["message"].get<std::string>());
  }
  return entries;
}

// A file that could not be checked, or checked only in part, is an entry of its own beside the findings; a run that
// stops before it checks anything is one entry without a file. Standard output is JSON whatever the exit.
TEST(Check, JsonTellsWhatCouldNotBeChecked) {
  const Project project{{"b.sv", "module b (input logic a;\nendmodule\n"},
                        {"broken.sv", "module broken;\n\twire a;\n/* open\n"},
                        {"locked.sv", Untidy}};
  project.link("unreadable.sv", "/proc/self/mem");
  const Outcome checked = project.run(
      "chmod a-w locked.sv; tarvex check --output-format json --select no-tabs --fix b.sv broken.sv locked.sv "
      "unreadable.sv");
  EXPECT_EQ(checked.code, 2);
  EXPECT_THAT(json_entries(checked.out),
              testing::ElementsAre("b.sv parse-error 1:24 expected `)` (found \";\")",
                                   "broken.sv no-tabs 2:1 tab character; indent with spaces",
                                   "broken.sv lex-error 4:1 unterminated block comment",
                                   "locked.sv no-tabs 3:1 tab character; indent with spaces",
                                   MatchesRegex("locked.sv write-error - the fixes could not be written: .*read-only"),
                                   StartsWith("unreadable.sv read-error - ")));
  EXPECT_THAT(json_entries(project.run("tarvex check --output-format json - <b.sv").out),
              testing::ElementsAre("<stdin> parse-error 1:24 expected `)` (found \";\")"));

  for (const std::string arguments : {"--bogus b.sv", "gone.sv", "--waiver-file gone.txt b.sv", "--select x b.sv"}) {
    SCOPED_TRACE(arguments);
    const Outcome stopped = project.run("tarvex check --output-format json " + arguments);
    EXPECT_EQ(stopped.code, 2);
    ASSERT_THAT(stopped.err, StartsWith("error: "));
    const std::string message = stopped.err.substr(7, stopped.err.size() - 8);
    EXPECT_THAT(json_entries(stopped.out), testing::ElementsAre("- run-error - " + message));
  }
}

// A module declared inside another parses, and the items after it are the outer module's, checked like any other.
TEST(Check, AModuleDeclaredInsideAnotherIsNoParseError) {
  const Project project{{"outer.sv", "module outer;\n  module inner;\n  endmodule\n\twire w;\nendmodule\n"}};
  EXPECT_THAT(project.run("tarvex check --select no-tabs outer.sv"),
              Exits(1, "outer.sv:4:1: style: tab character; indent with spaces [no-tabs]\n", "found 1 violation\n"));
}

TEST(Check, RunningOutOfMemoryOutsideEveryFileEndsTheRunAndWritesNothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer cannot start under a limit on memory";
#endif
  // What the files tell each other is taken for no file in particular, before any is fixed.
  const Project project{{"untidy.sv", Untidy}, {"huge.sv", std::string(30'000'000, ';')}};
  EXPECT_THAT(project.run("ulimit -v 400000; tarvex check --fix --threads 1 ."),
              Exits(2, "", "error: out of memory\n"));
  EXPECT_EQ(project.read("untidy.sv"), Untidy);
  const Outcome json = project.run("ulimit -v 400000; tarvex check --output-format json --fix --threads 1 .");
  EXPECT_EQ(json.code, 2);
  EXPECT_THAT(json_entries(json.out), testing::ElementsAre("- run-error - out of memory"));
}

TEST(Check, ReportsAreInTheOrderOfTheirNamesForAnyNumberOfThreads) {
  const Project project;
  for (int i = 0; i < 30; ++i) project.write("f" + std::to_string(i % 7) + "/" + std::to_string(i) + ".sv", Untidy);
  const Outcome alone = project.run("tarvex check --threads 1 f6 f3 f0 f1 f2 f4 f5");
  EXPECT_THAT(alone, Exits(1, StartsWith("f0/0.sv:"), "found 120 violations\n"));
  EXPECT_THAT(project.run("tarvex check --threads 100000 f3 f6 f5 f4 f2 f1 f0"), Exits(1, alone.out, alone.err));
}

TEST(Selection, RulesAndSeverityWordsChooseWhatRuns) {
  const Project project{{"untidy.sv", Untidy}, {"other.sv", "module other;\n  wire c = 1'b0;\nendmodule\n"}};
  const auto rules_found = [&](const std::string& arguments) {
    return project.run("tarvex check " + arguments + " | sed 's/.*\\[//' | tr -d ] | sort -u | xargs").out;
  };
  EXPECT_EQ(rules_found("untidy.sv"), "no-tabs no-trailing-whitespace posix-eof\n");
  // Over more than one file, the rules that ask about the project run too.
  EXPECT_EQ(rules_found("."), "no-tabs no-trailing-whitespace posix-eof unused-signal\n");
  EXPECT_EQ(rules_found(". --ignore unused-signal"), "no-tabs no-trailing-whitespace posix-eof\n");
  EXPECT_EQ(rules_found("other.sv --select unused-signal"), "unused-signal\n");
  EXPECT_EQ(rules_found(". --select no-tabs,no-tabs --select warning"), "no-tabs unused-signal\n");
  EXPECT_EQ(rules_found(". --ignore style"), "unused-signal\n");
  EXPECT_EQ(rules_found(". --select style --ignore posix-eof"), "no-tabs no-trailing-whitespace\n");

  // The command line's list replaces the configuration's.
  project.write("tarvex.toml", "[lint]\nselect = [\"posix-eof\"]\nignore = [\"no-tabs\"]\n");
  EXPECT_EQ(rules_found("."), "posix-eof\n");
  EXPECT_EQ(rules_found(". --select style"), "no-trailing-whitespace posix-eof\n");
  EXPECT_EQ(rules_found(". --ignore posix-eof"), "\n");
}

TEST(Selection, AnUnknownRuleIsRefusedBeforeAnythingIsRead) {
  const Project project{{"clean.sv", Clean},
                        {"ip/tarvex.toml", "[lint]\nignore = [\"no_tabs\"]\n"},
                        {"ip/b.sv", "module b;\nendmodule\n"},
                        {"ip/c.sv", "module c;\nendmodule\n"}};
  const std::string known = "(severities: error, warning, style; known rules: always-comb, always-comb-blocking, ";
  EXPECT_THAT(project.run("tarvex check --select bogus gone.sv"),
              Exits(2, "", AllOf(StartsWith("error: unknown rule: bogus " + known), EndsWith(", wire-reg-mixup)\n"))));
  EXPECT_THAT(project.run("tarvex check --ignore Style clean.sv"),
              Exits(2, "", StartsWith("error: unknown rule: Style ")));
  // A name of the configuration is told at its line, once for all the files it governs.
  const std::string at_its_line = "error: " + project.absolute("ip/tarvex.toml") + ":2: unknown rule: no_tabs " + known;
  EXPECT_THAT(project.run("tarvex check clean.sv ip"),
              Exits(2, "", AllOf(StartsWith(at_its_line), Not(HasSubstr("\nerror")))));
  EXPECT_THAT(project.run("tarvex check --stdin-filename ip/new.sv - <clean.sv"),
              Exits(2, "", StartsWith(at_its_line)));
  EXPECT_THAT(project.run("tarvex check --ignore no-tabs clean.sv ip"), Exits(0, "", ""));
  // Formatting reads no rule name.
  EXPECT_THAT(project.run("tarvex --check --no-cache ip"), Exits(0, "", "2 files left unchanged\n"));
}

TEST(Options, ComeFromTheRuleTablesOfTheConfiguration) {
  const Project project{{"wide.sv", "module wide;\n  wire a_long_name_for_a_wire_that_goes_on;\nendmodule\n"}};
  EXPECT_THAT(project.run("tarvex check wide.sv"), Exits(0, "", ""));
  project.write("tarvex.toml", "[lint.line-length]\nlength = 90\nlength = 40\n");
  EXPECT_THAT(project.run("tarvex check wide.sv"),
              Exits(1, "wide.sv:2:41: style: line is 43 characters; the limit is 40 [line-length]\n", _));

  const std::pair<std::string, std::string> refused[] = {
      {"[lint.line-length]\nlength = \"wide\"", "rule `line-length` `length` expects an integer, found `\"wide\"`"},
      {"[lint.line-length]\nlength = 4000", "rule `line-length` `length` must be between 40 and 400, found 4000"},
      {"[lint.line-length]\nwidth = 40", "rule `line-length` has no option `width`; it has: length"},
      {"[lint.no-tabs]\nwidth = 4", "rule `no-tabs` takes no options"},
      {"[lint.no-such]\nwidth = 4", "unknown rule `no-such`"},
      {"[lint.port-name-suffix]\nsuffixes = \"_i\"",
       "rule `port-name-suffix` `suffixes` expects a list like `[\"a\", \"b\"]`, found `\"_i\"`"},
      {"[lint.port-name-suffix]\nsuffixes = [\"_i]",
       "rule `port-name-suffix` `suffixes` expects a list whose every string is closed, found `[\"_i]`"},
      {"[lint.module-name-style]\nstyle_regex = \"([\"",
       "rule `module-name-style` `style_regex`: `([` is not a valid pattern: unclosed `[`"},
      {"[lint.parameter-name-style]\nparameter_style = \"CamelCase|\"",
       "rule `parameter-name-style` `parameter_style`: empty word in `CamelCase|`"},
  };
  for (const auto& [table, message] : refused) {
    project.write("tarvex.toml", table);
    EXPECT_THAT(project.run("tarvex check wide.sv"),
                Exits(2, "", "error: " + project.absolute("tarvex.toml") + ":2: " + message + "\n"))
        << table;
    // Formatting reads no rule table.
    EXPECT_THAT(project.run("tarvex --check --no-cache wide.sv"), Exits(0, "", "1 file left unchanged\n")) << table;
  }
}

TEST(Waivers, CommentsWaiveAndAreToldWhenTheyWaiveNothing) {
  const Project project{{"w.sv",
                         "module w;\n"
                         "\twire a;  // tarvex: waive no-tabs\n"
                         "  // tarvex: waive no-tabs\n"
                         "  wire b;\n"
                         "  // tarvex: waive-start no-tabs\n"
                         "\twire c;\n"
                         "\twire d;\n"
                         "  // tarvex: waive-stop no-tabs\n"
                         "  // tarvex: waive bogus\n"
                         "  // verilog_lint: waive bogus\n"
                         "  // tarvex: waive\n"
                         "  // tarvex: waive unused-waiver\n"
                         "  // tarvex: waive posix-eof\n"
                         "endmodule\n"}};
  EXPECT_THAT(project.run("tarvex check w.sv"),
              Exits(1,
                    "w.sv:3:3: style: unused waiver for `no-tabs` [unused-waiver]\n"
                    "w.sv:9:3: style: waiver names unknown rule `bogus` [unused-waiver]\n"
                    "w.sv:11:3: style: malformed waiver: expected `// tarvex: waive <rule-name>` [unused-waiver]\n",
                    "found 3 violations\n"));
  // A waiver for a rule that did not run is not judged, and nothing is without `unused-waiver`.
  EXPECT_THAT(project.run("tarvex check --select unused-waiver w.sv"), Exits(1, Not(HasSubstr("`no-tabs`")), _));
  EXPECT_THAT(project.run("tarvex check --ignore unused-waiver w.sv"), Exits(0, "", ""));
}

TEST(Waivers, FilesWaiveFromOutsideAndAreReadOnce) {
  const Project project{
      {"untidy.sv", Untidy},
      {"clean.sv", Clean},
      {"waivers.txt",
       "# inherited code\n"
       "waive --rule=no-tabs --line=3\n"
       "waive --rule=no-trailing-whitespace --location=untidy.sv\n"
       "waive --rule=posix-eof --location=clean.sv\n"
       "waive --rule=line-length\n"},
      {"tarvex.toml", "[lint]\nwaivers = [\"waivers.txt\"]\nignore = [\"line-length\"]\n"},
  };
  const std::string posix_eof = "untidy.sv:4:10: style: file does not end with a newline [posix-eof]\n";
  const std::string dead = "waivers.txt:4:1: style: unused waiver for `posix-eof` [unused-waiver]\n";
  // The configuration names its waiver files from where it is.
  EXPECT_THAT(project.run("tarvex check ."), Exits(1, "./" + posix_eof + dead, "found 2 violations\n"));
  EXPECT_THAT(project.run("tarvex check --no-config --waiver-file waivers.txt --select style --ignore line-length "
                          "untidy.sv clean.sv"),
              Exits(1, posix_eof + dead, "found 2 violations\n"));
  EXPECT_THAT(project.run("tarvex check --stdin-filename untidy.sv - <untidy.sv"),
              Exits(1, posix_eof, "found 1 violation\n"));

  // A directive that waived something in one file of the run is used.
  project.write("clean.sv", "module clean;\nendmodule");
  EXPECT_THAT(project.run("tarvex check --ignore unused-signal,line-length ."),
              Exits(1, "./" + posix_eof, "found 1 violation\n"));
}

// A run that holds only part of the project, as the hook's run of one file does, tells of no directive of the
// project's waiver files: a file that it left out may need any of them. A run over the directory of the
// configuration that names them tells of every one that waived nothing. A file that the command line names is the
// run's own: it tells of a directive without a location, and of one with a location once it met a file there.
TEST(Waivers, AProjectsDirectiveIsJudgedOnlyByARunOverTheProject) {
  const Project project{
      {"tarvex.toml", "[lint]\nwaivers = [\"lint.waivers\"]\n"},
      {"lint.waivers", "waive --rule=line-length --location=gen/*.sv\nwaive --rule=posix-eof\n"},
      {"all.waivers", "waive --rule=no-tabs\nwaive --rule=posix-eof --location=dash.sv\n"},
      {"gen/regs.sv", "module regs;\n  // " + std::string(110, 'x') + "\nendmodule\n"},
      {"gen/ok.sv", "module ok;\nendmodule\n"},
      {"old.sv", "module old;\nendmodule"},
      {"dash.sv", "module dash;\nendmodule\n"},
  };
  const std::string unused = "1: style: unused waiver for ";
  const auto stale_in = [&](const std::string& name) {
    return name + ":3:" + unused + "`no-tabs` [unused-waiver]\n" + name + ":4:" + unused +
           "`posix-eof` [unused-waiver]\n";
  };
  struct Case {
    std::string command;
    std::string out;
  };
  const auto run_all = [&](std::initializer_list<Case> cases) {
    for (const Case& test : cases) {
      const std::size_t found = std::ranges::count(test.out, '\n');
      EXPECT_THAT(project.run(test.command),
                  Exits(found == 0 ? 0 : 1, test.out,
                        found == 0 ? "" : fmt::format("found {} violation{}\n", found, found == 1 ? "" : "s")))
          << test.command;
    }
  };
  run_all({
      {"tarvex check .", ""},
      {"tarvex check dash.sv", ""},
      {"tarvex check --stdin-filename dash.sv - <dash.sv", ""},
      {"tarvex check gen/ok.sv", ""},
      {"tarvex check --stdin-filename gen/ok.sv - <gen/ok.sv", ""},
      {"tarvex check gen", ""},
      {"cd gen && tarvex check ok.sv", ""},
      {"tarvex check --waiver-file all.waivers dash.sv", "all.waivers:1:" + unused +
                                                             "`no-tabs` [unused-waiver]\nall.waivers:2:" + unused +
                                                             "`posix-eof` [unused-waiver]\n"},
      {"tarvex check --waiver-file all.waivers gen/ok.sv", "all.waivers:1:" + unused + "`no-tabs` [unused-waiver]\n"},
  });

  // Stale directives: one that no file of the run meets is told too, where the run holds the whole project.
  project.write("lint.waivers",
                project.read("lint.waivers") + "waive --rule=no-tabs\nwaive --rule=posix-eof --location=gone.sv\n");
  run_all({
      {"tarvex check .", stale_in("lint.waivers")},
      {"cd gen && tarvex check ..", stale_in(project.absolute("lint.waivers"))},
      {"tarvex check dash.sv gen/regs.sv old.sv", ""},
      {"tarvex check gen", ""},
  });
}

// Read once for the run, a waiver file that two configurations name holds below the directory of each.
TEST(Waivers, AFileThatTwoConfigurationsNameHoldsBelowEach) {
  const std::string tabbed = "module t;\n\twire a;\nendmodule\n";
  const std::string configuration = "[lint]\nwaivers = [\"../lint/w.txt\"]\n";
  const Project project{{"lint/w.txt", "waive --rule=no-tabs --location=x/t.sv\n"},
                        {"a/tarvex.toml", configuration},
                        {"b/tarvex.toml", configuration},
                        {"a/x/t.sv", tabbed},
                        {"b/x/t.sv", tabbed}};
  EXPECT_THAT(project.run("cd b/x && tarvex check ../../a/x/t.sv t.sv"), Exits(0, "", ""));
}

TEST(Waivers, AWaiverFileThatCannotBeReadStopsTheRun) {
  const Project project{{"a.sv", Clean},
                        {"bad.txt", "\nwaive --rule=no-tabs\nwaive --rule=style\nwaive --rule=x\n"},
                        {"ip/a.sv", Clean},
                        {"ip/tarvex.toml", "[lint]\nignore = []\nwaivers = [\n  \"gone.txt\",\n]\n"}};
  const std::pair<std::string, std::string> cases[] = {
      {"--waiver-file bad.txt a.sv",
       "bad.txt:3: `--rule=style` names a severity class; a waiver names one rule at a time"},
      {"--waiver-file gone.txt a.sv", "gone.txt: No such file or directory"},
      // One that a configuration names is told at the line that names it.
      {"ip/a.sv",
       project.absolute("ip/tarvex.toml") + ":3: " + project.absolute("ip/gone.txt") + ": No such file or directory"},
  };
  for (const auto& [arguments, message] : cases) {
    EXPECT_THAT(project.run("tarvex check " + arguments), Exits(2, "", "error: " + message + "\n"));
  }
  // Formatting reads no waiver file.
  EXPECT_THAT(project.run("tarvex --check --no-cache ip/a.sv"), Exits(0, "", "1 file left unchanged\n"));
}

TEST(Fix, WritesTheFixedTextAndCountsTheFixes) {
  const Project project{{"untidy.sv", Untidy}};
  EXPECT_THAT(project.run("tarvex check --fix - <untidy.sv"),
              Exits(1, StartsWith("<stdin>:3:1: style: tab character"), "found 3 violations\n"));
  EXPECT_THAT(project.run("tarvex check --fix untidy.sv"), Exits(0, "", "fixed 3 violations\n"));
  EXPECT_EQ(project.read("untidy.sv"), Tidied);
  EXPECT_THAT(project.run("tarvex check --fix untidy.sv"), Exits(0, "", ""));

  // What a fix would change inside a format-off region is left alone and still reported.
  const std::string fenced = "module untidy;\n  // tarvex: off\n\twire a;\n  // tarvex: on\n\twire b;\nendmodule\n";
  project.write("untidy.sv", fenced);
  EXPECT_THAT(project.run("tarvex check --fix untidy.sv"),
              Exits(1, "untidy.sv:3:1: style: tab character; indent with spaces [no-tabs]\n",
                    "found 1 violation, fixed 1 violation\n"));
  EXPECT_EQ(project.read("untidy.sv"),
            "module untidy;\n  // tarvex: off\n\twire a;\n  // tarvex: on\n  wire b;\nendmodule\n");

  // A fix that may change what the code means waits for `--unsafe-fixes`.
  const std::string comb = "module comb (input a_i, output logic y_o);\n  always @* y_o = a_i;\nendmodule\n";
  project.write("comb.sv", comb);
  EXPECT_THAT(project.run("tarvex check --select always-comb --fix comb.sv"), Exits(1, _, "found 1 violation\n"));
  EXPECT_EQ(project.read("comb.sv"), comb);
  EXPECT_THAT(project.run("tarvex check --select always-comb --fix --unsafe-fixes comb.sv"),
              Exits(0, "", "fixed 1 violation\n"));
  EXPECT_EQ(project.read("comb.sv"),
            "module comb (input a_i, output logic y_o);\n  always_comb y_o = a_i;\nendmodule\n");
}

TEST(Fix, AFileThatDoesNotLexOrCannotBeWrittenKeepsItsBytes) {
  // Without its tokens nothing tells the tab in the string from one in the code.
  const std::string unlexed = "module m;\n  initial $display(\"a\tb\");\nendmodule\n/* open\n";
  const Project project{{"unlexed.sv", unlexed}, {"locked.sv", Untidy}};
  // The file that refuses the fixes was checked all the same: its findings are those of the text it keeps.
  EXPECT_THAT(project.run("chmod a-w locked.sv; tarvex check --fix --select no-tabs unlexed.sv locked.sv"),
              Exits(2,
                    "locked.sv:3:1: style: tab character; indent with spaces [no-tabs]\n"
                    "unlexed.sv:2:22: style: tab character; indent with spaces [no-tabs]\n",
                    MatchesRegex("error: locked.sv: the fixes could not be written: .*locked.sv is read-only\n"
                                 "error: unlexed.sv: lex error: 5:1: unterminated block comment\n"
                                 "found 2 violations, 1 file could not be checked, 1 file could not be written\n")));
  EXPECT_EQ(project.read("unlexed.sv") + project.read("locked.sv"), unlexed + Untidy);
  EXPECT_EQ(project.names().size(), 3) << "a temporary file was left";
}

TEST(Project, RulesAskTheOtherFiles) {
  const Project project{
      {"leaf.sv", "module leaf (input logic a, output logic y);\n  assign y = a;\nendmodule\n"},
      {"top.sv", "module top (input logic a, output logic y);\n  leaf u_leaf (.a(a), .q(y));\nendmodule\n"},
  };
  const std::string unknown_port = "top.sv:2:24: error: `leaf` has no port `q` [unknown-port]\n";
  EXPECT_THAT(project.run("tarvex check leaf.sv top.sv"), Exits(1, unknown_port, "found 1 violation\n"));
  // Alone, a file cannot know the ports of another.
  EXPECT_THAT(project.run("tarvex check top.sv"), Exits(0, "", ""));
  EXPECT_THAT(project.run("tarvex check --select unknown-port top.sv"), Exits(0, "", ""));
  EXPECT_THAT(project.run("cat top.sv | tarvex check --select unknown-port -"), Exits(0, "", ""));

  // A module declared alike twice keeps its ports; declared otherwise, nobody knows them.
  project.write("lib/leaf.sv", project.read("leaf.sv"));
  EXPECT_THAT(project.run("tarvex check --select error leaf.sv lib top.sv"), Exits(1, unknown_port, _));
  project.write("lib/leaf.sv",
                "module leaf (input logic a, output logic y, q);\n  assign {y, q} = {a, a};\nendmodule\n");
  EXPECT_THAT(project.run("tarvex check --select error leaf.sv lib top.sv"), Exits(0, "", ""));
}

// A port is no parameter, nor a parameter a port, however each is spelt; another module of the same file is
// known as well as one of another file. Each file holds one fault, so that nothing else makes its findings right.
TEST(Project, AConnectionIsJudgedByTheListItNames) {
  const Project project{
      {"leaf.sv", "module leaf #(parameter int W = 1) (input logic a, output logic y);\n  assign y = a;\nendmodule\n"},
      {"one.sv", "module one (input logic a, output logic y);\n  leaf #(.a(1)) u (.a(a), .y(y));\nendmodule\n"},
      {"two.sv", "module two (input logic a);\n  leaf #(.W(2)) u (.W(a));\nendmodule\n"},
      {"three.sv",
       "module three (input logic a, output logic y);\n  leaf #(.\\W (2)) u (.\\a (a), .\\q (y));\nendmodule\n"},
      {"four.sv",
       "module four (input logic a, output logic y);\n  near u (.b(a), .c(y));\nendmodule\n"
       "module near (input logic b, output logic d);\nendmodule\n"},
  };
  const std::string findings =
      "four.sv:2:19: error: `near` has no port `c` [unknown-port]\n"
      "one.sv:2:11: error: `leaf` has no overridable parameter `a` [unknown-parameter]\n"
      "three.sv:2:32: error: `leaf` has no port `\\q` [unknown-port]\n"
      "two.sv:2:21: error: `leaf` has no port `W` [unknown-port]\n";
  for (const std::string threads : {"1", "8"}) {
    EXPECT_THAT(project.run("tarvex check --select error --threads " + threads + " *.sv"),
                Exits(1, findings, "found 4 violations\n"));
  }
}

// Each word that begins a unit makes its file one that the others learn from.
TEST(Project, EveryKindOfUnitIsKnownToTheOtherFiles) {
  const Project project{
      {"top.sv", "module top;\n  logic a;\n  leaf u_leaf (.a(a), .q(a));\nendmodule\n"},
      {"p.sv", "package p;\n  localparam int A = 1;\nendpackage\n"},
      {"user.sv", "module user;\n  import p::*;\nendmodule\n"},
  };
  for (const auto& [keyword, end] :
       std::initializer_list<std::pair<std::string, std::string>>{{"module", "endmodule"},
                                                                  {"macromodule", "endmodule"},
                                                                  {"interface", "endinterface"},
                                                                  {"program", "endprogram"}}) {
    project.write("leaf.sv", keyword + " leaf (input logic a);\n" + end + "\n");
    EXPECT_THAT(project.run("tarvex check --select unknown-port,unused-import *.sv"),
                Exits(1,
                      "top.sv:3:24: error: `leaf` has no port `q` [unknown-port]\n"
                      "user.sv:2:3: style: `p::*` is imported but nothing in this scope uses it [unused-import]\n",
                      "found 2 violations\n"))
        << keyword;
  }
}

// Enough names that the words of a file are counted in many tables, on one thread and on several; a file that does
// not lex counts no word.
TEST(Project, ANameIsUsedElsewhereWhenAnotherFileSpellsIt) {
  std::string declared = "module declares;\n";
  std::string used = "module uses (output x);\n  assign x = 0";
  std::string unused;
  for (int signal = 0; signal < 300; ++signal) {
    const std::string name = "s" + std::to_string(signal);
    declared += "  logic " + name + ";\n";
    if (signal % 2 == 0) used += " | " + name;
    if (signal % 2 == 1) {
      unused += "declares.sv:" + std::to_string(signal + 2) + ":9: warning: `" + name +
                "` is declared but never used [unused-signal]\n";
    }
  }
  const Project project{{"declares.sv", declared + "endmodule\n"},
                        {"uses.sv", used + ";\nendmodule\n"},
                        {"broken.sv", "module broken;\n  assign s1 = s3; /* open\n"}};
  const std::string summary =
      "error: broken.sv: lex error: 3:1: unterminated block comment\n"
      "found 150 violations, 1 file could not be checked\n";
  for (const std::string threads : {"1", "8"}) {
    EXPECT_THAT(project.run("tarvex check --select unused-signal --threads " + threads + " *.sv"),
                Exits(2, unused, summary));
  }
}

TEST(Project, WhatAFileDoesNotSayWholeIsNotGuessed) {
  const Project project{
      // `.a(x)` is legal but not parsed, so the ports of `leaf` are not known.
      {"leaf.sv", "module leaf (.a(x), y);\n  input x;\n  output y;\n  assign y = x;\nendmodule\n"},
      {"top.sv", "module top;\n  wire p, q;\n  leaf u_leaf (.a(p), .y(q));\nendmodule\n"},
      // What the package exports depends on a file that is not linted.
      {"p.sv", "package p;\n  `include \"classes.svh\"\nendpackage\n"},
      {"q.sv", "package q;\n  typedef int word_t;\nendpackage\n"},
      {"user.sv", "module user;\n  import p::*;\n  import q::*;\n  thing_t t;\nendmodule\n"},
      {"idle.sv", "module idle;\n  import q::*;\nendmodule\n"},
  };
  EXPECT_THAT(project.run("tarvex check --select unknown-port,unused-import --fix *.sv"),
              Exits(2, "",
                    "error: leaf.sv: parse error: 1:14: expected identifier (found \".\")\n"
                    "fixed 1 violation, 1 file could not be checked\n"));
  EXPECT_EQ(project.read("idle.sv"), "module idle;\nendmodule\n");
  EXPECT_EQ(project.read("user.sv"), "module user;\n  import p::*;\n  import q::*;\n  thing_t t;\nendmodule\n");
}

// The usual shape of a test bench: class files that a package includes after importing a library's package.
TEST(Project, AFileThatIsIncludedSeesWhatItsIncluderImports) {
  const Project project{
      {"p.sv", "package p;\n  import outside_pkg::*;\n  `include \"cov/cg.svh\"\nendpackage\n"},
      {"cov/cg.svh", "class cg;\n  int limit = OUTSIDE_LIMIT;\nendclass\n`include \"inner.svh\"\n"},
      {"inner.svh", "class inner;\n  int depth = OUTSIDE_DEPTH;\nendclass\n"},
      // A package of the project supplies only what it declares.
      {"known.sv", "package known_pkg;\n  localparam int KNOWN = 1;\nendpackage\n"},
      {"q.sv", "package q;\n  import known_pkg::*;\n  `include \"q_cg.svh\"\nendpackage\n"},
      {"q_cg.svh", "class q_cg;\n  int limit = KNOWN + MISSPELT;\nendclass\n"},
  };
  EXPECT_THAT(
      project.run("tarvex check --select undeclared-identifier ."),
      Exits(1, "./q_cg.svh:2:23: error: `MISSPELT` is declared nowhere in the project [undeclared-identifier]\n",
            "found 1 violation\n"));
  // Without its includer a file cannot know.
  EXPECT_THAT(
      project.run("tarvex check --select undeclared-identifier cov inner.svh known.sv"),
      Exits(1,
            "cov/cg.svh:2:15: error: `OUTSIDE_LIMIT` is declared nowhere in the project [undeclared-identifier]\n"
            "inner.svh:2:15: error: `OUTSIDE_DEPTH` is declared nowhere in the project [undeclared-identifier]\n",
            "found 2 violations\n"));
}

// Methods kept in a file of their own, which the class includes in its body.
TEST(Project, TheTopLevelOfAFileIncludedInAClassHoldsMethods) {
  const Project project{
      {"my_seq.sv", "class my_seq;\n  int n;\n  `include \"my_seq_tasks.svh\"\nendclass\n"},
      {"my_seq_tasks.svh",
       "task run_all(int k);\n  n = k;\nendtask\nfunction int get_n();\n  return n;\nendfunction\n"},
  };
  const std::string lifetimes = "tarvex check --select explicit-task-lifetime,explicit-function-lifetime ";
  // Each file is linted while the census is made, and the included one again once the census knows.
  EXPECT_THAT(project.run(lifetimes + "."), Exits(0, "", ""));
  // The exports of packages are wanted, so the census is made before any file is linted.
  EXPECT_THAT(project.run(lifetimes + "--select unused-import ."), Exits(0, "", ""));
  // Without its includer a file cannot know.
  EXPECT_THAT(project.run(lifetimes + "my_seq_tasks.svh"),
              Exits(1,
                    "my_seq_tasks.svh:1:6: style: task `run_all` states no lifetime; write `automatic` or `static` "
                    "[explicit-task-lifetime]\n"
                    "my_seq_tasks.svh:4:14: style: function `get_n` states no lifetime; write `automatic` or "
                    "`static` [explicit-function-lifetime]\n",
                    "found 2 violations\n"));
}

TEST(RulesDoc, IsTheReferenceInDocs) {
  const Project project;
  const Outcome printed = project.run("tarvex check --rules-doc --select bogus");
  EXPECT_THAT(printed, Exits(0, StartsWith("# tarvex lint rules\n\n"), ""));
  std::ostringstream document;
  document << std::ifstream(TARVEX_RULES_DOC, std::ios::binary).rdbuf();
  EXPECT_TRUE(printed.out == document.str())
      << "docs/rules.md is out of date: write `tarvex check --rules-doc >docs/rules.md`";
}

}  // namespace
}  // namespace cli::check
