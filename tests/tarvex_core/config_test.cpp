#include "tarvex_core/config.hpp"

#include <gmock/gmock.h>

#include "tarvex_core/discovery.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(Config, ReadsEveryKey) {
  const auto config = parse_config(
      "\xEF\xBB\xBFline-length = +120  # a comment\r\n"
      R"(indent=4
exclude = [
  "build",  # a comment inside a list

  "a,b]#=\",
]
filelist = "../sim/all.f"
[lint]
select = []
waivers = ["lint/old.waive"]
[ format ]
style = "auto"
begin = "own-line"
else = "same-line"
else-after-label = "own-line"
port-lists = "one-per-line"
list-indent = "wrap"
alignment = "always"
connection-align-min = 0
uvm-utils-indent = true
[lint.signal-name-style]
style_regex = "\w+#?"# the first number sign is part of the pattern
style_regex = ["a",
  "b"])",
      "/p/q/tarvex.toml");
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_TRUE(config->format == (FormatSettings{120, 4, "auto", "own-line", "same-line", "own-line", "one-per-line",
                                                "wrap", "always", 0, true}));
  EXPECT_THAT(config->exclude, Optional(ElementsAre("build", R"(a,b]#=\)")));
  EXPECT_EQ(config->filelist->bytes(), "/p/sim/all.f");
  EXPECT_THAT(config->select, Optional(ElementsAre()));
  EXPECT_FALSE(config->ignore);
  EXPECT_EQ(config->waivers->at(0).bytes(), "/p/q/lint/old.waive");
  EXPECT_THAT(config->lint_options,
              ElementsAre(testing::FieldsAre("signal-name-style", "style_regex", R"( "\w+#?")", 23),
                          testing::FieldsAre("signal-name-style", "style_regex", R"( ["a", "b"])", 24)));
}

TEST(Config, NamesTheFirstProblemAndItsLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"\nindent # 4", "2: expected `key = value` or `[table]`, found `indent`"},
      {"format.style = \"nxp\"", "1: expected `key = value` or `[table]`, found `format.style = \"nxp\"`"},
      {"[format", "1: expected `key = value` or `[table]`, found `[format`"},
      {"[[lint]]", "1: unknown table `[[lint]]` (the tables are `[format]`, `[lint]` and `[lint.<rule-name>]`)"},
      {"[lint.]", "1: unknown table `[lint.]` (the tables are `[format]`, `[lint]` and `[lint.<rule-name>]`)"},
      {"exclude = [\n\"a\",", "1: the list of `exclude` has no closing `]`"},
      {"exclude = [\n[lint]", "1: the list of `exclude` has no closing `]`"},
      {"exclude = [\nselect = []", "1: the list of `exclude` has no closing `]`"},
      {"style = 1",
       "1: unknown key `style` at the top level (the keys there are line-length, indent, exclude, filelist)"},
      {"[lint]\nindent = 4", "2: unknown key `indent` in `[lint]` (the keys there are select, ignore, waivers)"},
      {"[format]\nindent = 4",
       "2: unknown key `indent` in `[format]` (the keys there are style, begin, else, else-after-label, port-lists, "
       "list-indent, alignment, connection-align-min, uvm-utils-indent)"},
      {"[lint]\nselect = []\nignore = []\nselect = []", "4: `select` is set twice (first on line 2)"},
      // A table is defined once, whatever its second header would add.
      {"[format]\nstyle = \"nxp\"\n[lint]\n[ format ]\nstyle = \"nxp\"",
       "4: `[format]` is defined twice (first on line 1)"},
      {"[lint.no-tabs]\n[lint.line-length]\n[lint.no-tabs]", "3: `[lint.no-tabs]` is defined twice (first on line 1)"},
      {"indent = 1_0", "1: `indent` expects an integer, found `1_0`"},
      {"indent = +-4", "1: `indent` expects an integer, found `+-4`"},
      {"indent = -1", "1: `indent` must be between 1 and 8, found -1"},
      {"line-length = 401", "1: `line-length` must be between 40 and 400, found 401"},
      {"[format]\nuvm-utils-indent = 1", "2: `uvm-utils-indent` expects `true` or `false`, found `1`"},
      {"[format]\nstyle = 'nxp'", "2: `style` expects a quoted string, found `'nxp'`"},
      {"[format]\nstyle = \"NXP\"",
       "2: unknown style `NXP` (the styles are tarvex, google, lowrisc, ansi, microsoft, nxp, auto)"},
      {"[format]\nport-lists = \"wrap\"", "2: `port-lists`: `wrap` is not one of fit, one-per-line"},
      {"filelist = \"", "1: `filelist` expects a quoted string, found `\"`"},
      {"exclude = \"a\"", R"(1: `exclude` expects a list like `["a", "b"]`, found `"a"`)"},
      {"exclude = [\"a]\n]", "1: `exclude` expects a list whose every string is closed, found `[\"a]`"},
      {R"(exclude = ["a" "b"])", R"(1: `exclude` expects a quoted string, found `"a" "b"`)"},
      {R"(exclude = ["a",,])", "1: `exclude` expects a quoted string, found ``"},
      {"[lint]\nwaivers = [\"\"]", "2: `waivers` requires a non-empty path"},
  };
  for (const auto& [text, problem] : cases) {
    const auto config = parse_config(text, "tarvex.toml");
    ASSERT_FALSE(config) << text;
    EXPECT_EQ(std::to_string(config.error().line) + ": " + config.error().message, problem);
  }
}

TEST(Discovery, TheNearestFileGovernsAlone) {
  const support::TempDir dir{
      {"tarvex.toml", "indent = 1\nline-length = 50"},
      {".tarvex.toml", "never read"},
      {"hidden/.tarvex.toml", "indent = 2"},
      {"hidden/tarvex.toml/a directory", ""},
      {"worktree/.git", ""},
      {"repository/.git/HEAD", ""},
      {"repository/tarvex.toml", "indent = 3"},
  };
  dir.link("linked", "hidden");
  dir.link("repository/out", "../worktree/..");
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {"a.sv", 1},        {"not/there/a.sv", 1}, {"hidden/a.sv", 2},         {"hidden/../a.sv", 1},
      {"linked/a.sv", 2}, {"worktree/a.sv", {}}, {"repository/rtl/a.sv", 3}, {"repository/out/x/a.sv", 1},
  };
  Discovery discovery;
  for (const auto& [file, indent] : cases) EXPECT_EQ(discovery.for_file(file).value()->format.indent, indent) << file;
  EXPECT_FALSE(discovery.for_dir("hidden").value()->format.line_length);
  EXPECT_FALSE(Discovery(false).for_dir(".").value()->path);
}

TEST(Discovery, AnErrorNamesTheFileAndIsNotRemembered) {
  const support::TempDir dir{{"tarvex.toml", "\nindent = 0"}};
  dir.link("broken/tarvex.toml", "nowhere");
  Discovery discovery;
  EXPECT_THAT(discovery.for_dir("broken").error(), testing::StartsWith(dir.absolute("broken/tarvex.toml: ")));
  EXPECT_EQ(discovery.for_dir("rtl").error(), dir.absolute("tarvex.toml:2: `indent` must be between 1 and 8, found 0"));
  dir.write("tarvex.toml", "indent = 3");
  EXPECT_EQ(discovery.for_dir("rtl").value()->format.indent, 3);
}

}  // namespace
}  // namespace tarvex_core
