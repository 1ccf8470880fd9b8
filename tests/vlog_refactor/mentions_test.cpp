// The spellings a refactoring leaves: which the analysis cannot see, and how they are ranked and capped.
#include "vlog_refactor/drive/mentions.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace vlog_refactor::drive::mentions {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> kinds(std::string_view text, std::string_view name) {
  std::vector<std::string> found;
  for (const Spelling& spelling : spellings(text, name))
    found.push_back(fmt::format("{}@{}", spelling.kind, spelling.offset));
  return found;
}

std::vector<std::string> places(const Mentions& mentions) {
  std::vector<std::string> shown;
  for (const Mention& mention : mentions.listed) shown.push_back(fmt::format("{}:{}", mention.file, mention.line));
  return shown;
}

// Shown as a program under /p would show them.
const auto shown = [](const base::Path& path) { return std::string(path.display()).substr(3); };

TEST(Mentions, WholeWords) {
  EXPECT_EQ(word_in("a_b ab", "ab"), 4u);
  EXPECT_EQ(word_in("\\esc+", "\\esc"), 0u);
  EXPECT_EQ(word_in("abc", ""), std::nullopt);
  EXPECT_EQ(word_in("xab abx $ab", "ab"), std::nullopt);
}

TEST(Mentions, SpellingsTheAnalysisCannotSee) {
  // A comment, a string, a macro body, a macro argument and a path from a macro use; the code itself is not one.
  const std::string text =
      "// cnt counts\n"                  // 0
      "`define SHOW(x) $display(cnt)\n"  // 14
      "`define HIDE(cnt) cnt + 1\n"      // 44
      "module m; int cnt; initial $display(\"cnt\", `WRAP(cnt), `TOP.u[1].cnt, a.cnt); endmodule\n";
  EXPECT_THAT(kinds(text, "cnt"), ElementsAre("comment@3", "define@39", "string@107", "macro@119", "path@135"));
  EXPECT_THAT(kinds("module m; \"open\n cnt", "cnt"), ElementsAre("text@17"));
  EXPECT_THAT(kinds("// cnt_q $cnt xcnt\n", "cnt"), ::testing::IsEmpty());
}

TEST(Mentions, RankedOneALineAndCapped) {
  std::vector<scope::Source> texts = {
      {"/p/a/x.sv", "// cnt cnt\nint cnt; // cnt\n"},
      {"/p/b/y.sv", "// cnt\n// top cnt\n"},
      {"/p/a/z.sv", "// cnt\n"},
      {"/p/c.sv", "// count\n"},
  };
  const std::vector<Uses> uses = {{"/p/a/x.sv", {{15, 18}}}};
  Mentions found =
      find({.texts = texts, .name = "cnt", .uses = uses, .qualifier = "top", .declaring = "/p/a/x.sv"}, shown);
  EXPECT_EQ(found.total, 5u);
  EXPECT_THAT(places(found), ElementsAre("a/x.sv:1", "a/x.sv:2", "b/y.sv:2", "a/z.sv:1", "b/y.sv:1"));

  // Outside the homes only a spelling after a dot counts; a line a path warning told of is not listed again.
  texts.push_back({"/p/d.sv", "// u.cnt\n"});
  const std::vector<base::Path> homes = {"/p/a/x.sv"};
  const std::vector<Warning> told = {
      {.kind = Warning::Kind::UnresolvedPath, .file = base::Path("/p/a/x.sv"), .lines = {2}},
      {.kind = Warning::Kind::Unresolved, .file = base::Path("/p/a/x.sv"), .lines = {1}},
  };
  found = find({.texts = texts, .name = "cnt", .homes = homes, .declaring = "/p/a/x.sv", .told = told}, shown);
  EXPECT_THAT(places(found), ElementsAre("a/x.sv:1", "d.sv:1"));

  std::string many;
  for (int i = 0; i < 53; ++i) many += "// cnt\n";
  const std::vector<scope::Source> long_file = {{"/p/m.sv", many}};
  found = find({.texts = long_file, .name = "cnt", .declaring = "/p/m.sv"}, shown);
  EXPECT_EQ(found.listed.size(), 50u);
  EXPECT_EQ(found.total, 53u);
}

}  // namespace
}  // namespace vlog_refactor::drive::mentions
