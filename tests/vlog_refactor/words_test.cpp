// The text routines that read what the model does not: whole words, spellings after a dot, macro arguments, bind
// constructs and include directives.
#include "vlog_refactor/rename/words.hpp"

#include <gmock/gmock.h>

#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/rename/carry.hpp"
#include "vlog_refactor/rename/home.hpp"

namespace vlog_refactor::rename {
namespace {

using ::testing::ElementsAre;

TEST(Words, WholeWordsAndSpellingsAfterADot) {
  EXPECT_TRUE(contains_word("a.x + x", "x"));
  EXPECT_TRUE(contains_word("x", "x"));
  for (const char* text : {"ax", "x_y", "x$", "$x"}) EXPECT_FALSE(contains_word(text, "x")) << text;
  EXPECT_FALSE(contains_word("", ""));

  const auto found = spellings("a.x + x", "x");
  EXPECT_THAT(found.offsets, ElementsAre(6));
  EXPECT_TRUE(found.dotted);
  for (const char* text : {"a. x", "a./* c */x", "a.``x"}) EXPECT_TRUE(spellings(text, "x").dotted) << text;
  EXPECT_FALSE(after_dot("*/"));
  EXPECT_EQ(macro_name_of("`FOO (a)"), "FOO");
  EXPECT_EQ(macro_name_of("`BAR"), "BAR");
}

TEST(Words, SplitMacroArgumentsAtTopLevelCommas) {
  const auto split = split_arguments("f(x, y), \"a,)\", z) tail");
  EXPECT_THAT(split.texts, ElementsAre("f(x, y)", " \"a,)\"", " z"));
  EXPECT_THAT(split.starts, ElementsAre(0, 8, 15));
  EXPECT_THAT(split_arguments("a, (b").texts, ElementsAre("a", " (b"));
  EXPECT_THAT(split_arguments(")").texts, ElementsAre(""));
}

TEST(BindsInto, TargetsTheUnitByNameInstanceOrPath) {
  const auto ranges = [](const char* text, const char* unit) {
    return carry::binds_into(*vlog_parser::tokenize(text), unit).size();
  };
  EXPECT_EQ(ranges("bind top.u chk c(.*);", "m"), 1u);
  EXPECT_EQ(ranges("bind m chk c(.*);", "m"), 1u);
  EXPECT_EQ(ranges("module t; m #(1) u(); endmodule bind u chk c(.*);", "m"), 1u);
  EXPECT_EQ(ranges("bind other chk c(.*);", "m"), 0u);
  EXPECT_EQ(ranges("bind m chk c(.*)", "m"), 0u);
}

TEST(Carriers, FindBindersAndParametersThatCarry) {
  carry::MacroTable macros;
  const auto define = [&](const char* name, std::vector<std::string> params, const char* body) {
    macros[name].push_back({std::move(params), body});
  };
  define("BIND", {}, "bind m chk c(.*);");
  define("CALLS_BIND", {}, "`BIND");
  define("ELSEWHERE", {}, "bind other chk c(.*);");
  define("PORT", {"x"}, "u(.x(1))");
  define("PLAIN", {"x = 1"}, "(x + 1)");
  define("PASS_PLAIN", {"y"}, "`PLAIN(y)");
  define("PASS_PORT", {"y"}, "`PORT(y)");
  define("LOOP_A", {"y"}, "`LOOP_B(y)");
  define("LOOP_B", {"y"}, "`LOOP_A(y)");
  define("UNKNOWN", {"y"}, "`NOWHERE(y)");
  define("SHORT", {"y"}, "`PLAIN(1, 2, y)");
  define("TWO", {"a"}, "a");
  define("TWO", {"a", "b", "c"}, "a + b + c");
  const auto carriers = carry::Carriers::of(macros, "m");
  EXPECT_THAT(carriers.binders, ElementsAre("BIND", "CALLS_BIND"));
  EXPECT_EQ(carriers.carriers.at("BIND"), std::nullopt);
  const auto flags = [&](const char* name) { return *carriers.carriers.at(name); };
  EXPECT_THAT(flags("PORT"), ElementsAre(true));
  EXPECT_THAT(flags("PLAIN"), ElementsAre(false));
  EXPECT_THAT(flags("PASS_PLAIN"), ElementsAre(false));
  EXPECT_THAT(flags("PASS_PORT"), ElementsAre(true));
  EXPECT_THAT(flags("LOOP_A"), ElementsAre(true));
  EXPECT_THAT(flags("UNKNOWN"), ElementsAre(true));
  EXPECT_THAT(flags("SHORT"), ElementsAre(true));
  EXPECT_THAT(flags("TWO"), ElementsAre(false, false, false));
  EXPECT_THAT(flags("ELSEWHERE"), ElementsAre());
}

TEST(IncludeGraph, ResolvesByFileNameAndMarksWhatItCannotRead) {
  const base::Path paths[] = {"lib/sub/a.vh", "other/a.vh", "top.sv", "odd.sv", "x.sv"};
  const std::string texts[] = {"", "", "`include \"sub/a.vh\"\n`include \"a.vh\"\n", "`include \"b.vh\"\n",
                               "// `include `HEADER\n`includes\n"};
  std::vector<scope::File> files;
  for (int i = 0; i < 5; ++i) files.push_back({&paths[i], texts[i]});
  const auto graph = home::Graph::of(files);
  EXPECT_THAT(graph.includes.at(2), ElementsAre(0, 0, 1));
  EXPECT_THAT(graph.opaque, ElementsAre(3, 4));

  const auto home = home::home_with_graph(graph, 0, std::vector<std::size_t>{3});
  EXPECT_THAT(home.below, ElementsAre());
  EXPECT_THAT(home.around, ElementsAre(1, 2));
  EXPECT_THAT(home.all, ElementsAre(0, 1, 2, 3));
  EXPECT_FALSE(home.opaque);  // the extra file does not count

  EXPECT_THAT(home::macro_names("`FOO \"`BAR\" // `BAZ\n`define X `Y /* `Z"), ElementsAre("FOO", "define", "Y"));
}

}  // namespace
}  // namespace vlog_refactor::rename
