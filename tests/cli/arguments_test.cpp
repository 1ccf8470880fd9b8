#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/core.h>
#include <sys/stat.h>

#include "base/version.hpp"
#include "tarvex_core/format_settings.hpp"
#include "tests/cli/shell.hpp"
#include "vlog_linter/registry.hpp"

namespace cli::arguments {
namespace {

using testing::_;
using testing::HasSubstr;
using testing::StartsWith;

TEST(Arguments, HelpAndVersionEndTheParse) {
  const Project project;
  const Outcome help = project.run("tarvex check --diff -h --bogus");
  EXPECT_THAT(help, Exits(0, StartsWith("tarvex — a Verilog"), ""));
  EXPECT_EQ(help.out.size(), 12340);
  EXPECT_EQ(std::ranges::count(help.out, '\n'), 191);
  EXPECT_THAT(project.run("tarvex -V"), Exits(0, "tarvex " + std::string(base::version()) + "\n", ""));
}

// `a`, `b` and `c`
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    text += "`" + names[i] + "`";
  }
  return text;
}

// The help's words with every run of blanks and line breaks made one space.
std::string flowed(std::string_view text) {
  std::string flat;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!flat.empty() && flat.back() != ' ')) flat += blank ? ' ' : c;
  }
  return flat;
}

// What the help says of the rules and of the configuration is what this build has.
TEST(Arguments, TheHelpNamesWhatTheProgramHas) {
  const std::string help = flowed(Project().run("tarvex --help").out);
  std::vector<std::string> project_rules, unsafe_fixes;
  for (const vlog_linter::Rule* rule : vlog_linter::all_rules()) {
    if (rule->needs_workspace) project_rules.emplace_back(rule->name);
    if (rule->fix == vlog_linter::Applicability::Unsafe) unsafe_fixes.emplace_back(rule->name);
  }
  const std::array<std::string, 10> counts = {"No",   "One", "Two",   "Three", "Four",
                                              "Five", "Six", "Seven", "Eight", "Nine"};
  ASSERT_LT(project_rules.size(), counts.size());
  EXPECT_THAT(help, HasSubstr(counts[project_rules.size()] + " rules read the *project* rather than one file — " +
                              listed(project_rules) + "."));
  ASSERT_FALSE(unsafe_fixes.empty());
  EXPECT_THAT(help, HasSubstr("let --fix apply unsafe fixes too; " + listed(unsafe_fixes) +
                              (unsafe_fixes.size() == 1 ? " has one" : " have one")));

  const std::size_t from = help.find("The `[format]` table takes");
  const std::string format = help.substr(from, help.find("The `[lint]` table", from) - from);
  std::vector<std::string> words = {"style", "connection-align-min", "uvm-utils-indent"};
  for (const tarvex_core::LayoutKey& key : tarvex_core::LayoutKeys) {
    words.emplace_back(key.name);
    for (const std::string_view word : key.words) words.emplace_back(word);
  }
  for (const std::string& word : words) EXPECT_THAT(format, HasSubstr("`" + word + "`"));
}

// Each key that takes a number in a range says the same range in docs/configuration.md and in the help, and the
// program reads both ends of it and refuses the numbers beside them.
TEST(Arguments, TheDocsAndTheHelpGiveTheRangesThatAreRead) {
  std::ostringstream page;
  page << std::ifstream(TARVEX_CONFIGURATION_DOC, std::ios::binary).rdbuf();
  // The editor's settings follow the keys of `tarvex.toml`.
  const std::string docs = page.str().substr(0, page.str().find("\n## In the editor"));
  const std::string help = flowed(Project().run("tarvex --help").out);
  const std::regex row(R"(\| `([a-z-]+)` \| (\d+) to (\d+) \|)");
  std::vector<std::string> keys;
  for (auto found = std::sregex_iterator(docs.begin(), docs.end(), row); found != std::sregex_iterator(); ++found) {
    const std::string key = (*found)[1];
    const int low = std::stoi((*found)[2]);
    const int high = std::stoi((*found)[3]);
    SCOPED_TRACE(key);
    keys.push_back(key);
    EXPECT_THAT(help, HasSubstr(fmt::format("`{}` ({}-{})", key, low, high)));
    const std::size_t heading = docs.rfind("\n## ", found->position());
    const std::string table = docs.substr(heading).starts_with("\n## `[format]`") ? "[format]\n" : "";
    const std::string refused = fmt::format("must be between {} and {}", low, high);
    for (const int value : {low - 1, low, high, high + 1}) {
      if (value < 0) continue;
      const Project project{{"a.sv", "module a;\nendmodule\n"},
                            {"tarvex.toml", fmt::format("{}{} = {}\n", table, key, value)}};
      const Outcome run = project.run("tarvex --check a.sv");
      if (value < low || value > high) {
        EXPECT_THAT(run, Exits(2, "", HasSubstr(refused))) << value;
      } else {
        EXPECT_NE(run.code, 2) << value << ": " << run.err;
      }
    }
  }
  EXPECT_THAT(keys, testing::IsSupersetOf({"line-length", "indent", "connection-align-min"}));
}

TEST(Arguments, AMistakeIsOneLineAndNothingIsDone) {
  const Project project{{"a.sv", "module  a;endmodule"}, {"empty/notes.txt", ""}, {"none.f", "-f"}};
  // Opened, it would wait for a writer that never comes.
  mkfifo("pipe.sv", 0666);
  const std::pair<const char*, const char*> cases[] = {
      {"", "no input files (try `tarvex --help`)"},
      {"check", "no input files (try `tarvex --help`)"},
      {"--bogus --help", "unknown option: --bogus"},
      {"--threads=4 a.sv", "unknown option: --threads=4"},
      {"$(printf '\\55\\377')", "unknown option: -�"},
      {"a.sv --exclude", "--exclude requires a value"},
      {"a.sv --cache-dir ''", "--cache-dir requires a non-empty path"},
      {"a.sv --threads -1", "invalid thread count: -1"},
      {"a.sv --line-length 18446744073709551616", "invalid line length: 18446744073709551616"},
      // The flags take what the configuration's keys take.
      {"a.sv --line-length 0", "`--line-length` must be between 40 and 400, found 0"},
      {"a.sv --line-length 39", "`--line-length` must be between 40 and 400, found 39"},
      {"a.sv --line-length 100000", "`--line-length` must be between 40 and 400, found 100000"},
      {"check a.sv --line-length 18446744073709551615",
       "`--line-length` must be between 40 and 400, found 18446744073709551615"},
      {"a.sv --indent 0", "`--indent` must be between 1 and 8, found 0"},
      {"check a.sv --indent +9", "`--indent` must be between 1 and 8, found 9"},
      {"a.sv --indent 256", "`--indent` must be between 1 and 8, found 256"},
      {"a.sv --indent ' 2'", "invalid indent:  2"},
      {"a.sv --style x", "unknown style `x` (the styles are tarvex, google, lowrisc, ansi, microsoft, nxp, auto)"},
      {"a.sv --output-format JSON", "unknown output format: JSON (text, json)"},
      {"a.sv --lines 3-9, --lines 40", "empty line range in `3-9,,40`"},
      {"a.sv --lines '0, 3- x'", "invalid line number ` x` in `0, 3- x`"},
      {"a.sv --lines 4294967296", "invalid line number `4294967296` in `4294967296`"},
      {"a.sv --lines 3-0", "line numbers start at 1"},
      {"a.sv --lines 5-3 --lines 0", "reversed line range: 5-3"},
      {"check --rules-doc a.sv", "--rules-doc takes no files"},
      {"--rules-doc", "--rules-doc is only valid for `tarvex check`"},
      {"a.sv --select no-tabs --fix", "--fix is only valid for `tarvex check`"},
      {"check --diff --check a.sv", "--check is not valid for `tarvex check`"},
      {"check --unsafe-fixes a.sv", "--unsafe-fixes requires --fix"},
      {"--diff --stdout a.sv", "--diff cannot be combined with --stdout"},
      {"-f none.f -", "`-` cannot be combined with -f"},
      {"-f none.f --lines 1", "--lines needs a file, not a filelist"},
      {"--output-format json --diff a.sv", "--output-format json cannot be combined with --diff"},
      {"--output-format json --stdout a.sv", "--output-format json cannot be combined with --stdout"},
      {"--output-format json -", "--output-format json requires --check when reading from stdin"},
      {"a.sv -", "`-` cannot be combined with file arguments"},
      {"a.sv . --lines 1", "--lines needs a file, not a directory: ."},
      {"a.sv check", "check: no such file or directory"},
      {"a.sv /dev/null", "/dev/null: not a regular file"},
      {"check a.sv pipe.sv", "pipe.sv: not a regular file"},
      {"--check pipe.sv", "pipe.sv: not a regular file"},
      {"a.sv ''", ": no such file or directory"},
      {"empty", "no Verilog files found (extensions: v, sv, vh, svh)"},
  };
  for (const auto& [arguments, message] : cases) {
    // A reader of JSON is given a report of the refusal too.
    const bool json = std::string_view(arguments).starts_with("--output-format json");
    const testing::Matcher<std::string> out =
        json ? testing::Matcher<std::string>(testing::StartsWith(R"({"status":"error")")) : testing::Eq("");
    EXPECT_THAT(project.run(std::string("tarvex ") + arguments),
                Exits(2, out, "error: " + std::string(message) + "\n"));
  }
  // The system refuses a name this long before it looks at the disk, so the file is not said to be missing.
  std::string deep;
  for (int level = 0; level < 2048; ++level) deep += "a/";
  const std::string too_long = "error: `" + deep.substr(0, 100) +
                               "… (4100 bytes)` is too long for a path; the system takes fewer than 4096 bytes.\n";
  for (const char* command : {"tarvex", "tarvex check"}) {
    EXPECT_THAT(project.run(std::string(command) + " a.sv $(printf 'a/%.0s' $(seq 2048))x.sv"), Exits(2, "", too_long));
  }
  EXPECT_EQ(project.read("a.sv"), "module  a;endmodule");
}

TEST(Arguments, AValueIsTakenAsItStands) {
  const Project project;
  const std::tuple<const char*, int, const char*> cases[] = {
      {"--exclude --check a.sv", 0, "1 file reformatted"},
      {"--threads +4 --check a.sv", 1, "1 file would be reformatted"},
      {"--select '' a.sv", 0, "1 file reformatted"},
      {"--indent 1 --check a.sv", 1, "1 file would be reformatted"},
      {"--indent +8 --check a.sv", 1, "1 file would be reformatted"},
      {"--line-length 40 --check a.sv", 1, "1 file would be reformatted"},
      {"--line-length 400 --check a.sv", 1, "1 file would be reformatted"},
      {"--lines ' 12 ,+7' --check a.sv", 0, "1 file left unchanged"},
      {"format check --check a.sv", 1, "1 file would be reformatted, 1 file left unchanged"},
  };
  for (const auto& [arguments, code, summary] : cases) {
    project.write("a.sv", "module  a;endmodule");
    project.write("check", "module c;\nendmodule\n");
    EXPECT_THAT(project.run("tarvex " + std::string(arguments) + " --no-cache"),
                Exits(code, _, std::string(summary) + "\n"))
        << arguments;
  }
}

}  // namespace
}  // namespace cli::arguments
