#include "tarvex_mcp/tools/mentions.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvex_mcp::tools::mentions {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

std::vector<std::string> kinds(std::string_view text, std::string_view name) {
  std::vector<std::string> found;
  for (const Spelling& spelling : spellings(text, name))
    found.push_back(fmt::format("{}@{}", spelling.kind, spelling.offset));
  return found;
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
  EXPECT_THAT(kinds("// cnt_q $cnt xcnt\n", "cnt"), testing::IsEmpty());
}

TEST(Mentions, RankedOneALineAndCapped) {
  const base::Path root("/p");
  std::vector<source::WholeSet::Text> texts = {
      {"/p/a/x.sv", "// cnt cnt\nint cnt; // cnt\n"},
      {"/p/b/y.sv", "// cnt\n// top cnt\n"},
      {"/p/a/z.sv", "// cnt\n"},
      {"/p/c.sv", "// count\n"},
  };
  const std::vector<Uses> uses = {{"/p/a/x.sv", {{15, 18}}}};
  const std::vector<base::Path> roots = {root};
  Mentions found =
      find(roots, {.texts = texts, .name = "cnt", .uses = uses, .qualifier = "top", .declaring = "/p/a/x.sv"});
  EXPECT_EQ(found.total, 5u);
  EXPECT_THAT(found.block(), ElementsAre("unresolved:", "  a/x.sv:1,2", "  b/y.sv:2,1", "  a/z.sv:1"));

  // Outside the homes only a spelling after a dot counts.
  texts.push_back({"/p/d.sv", "// u.cnt\n"});
  const std::vector<base::Path> homes = {"/p/a/x.sv"};
  found = find(roots, {.texts = texts, .name = "cnt", .homes = homes, .declaring = "/p/a/x.sv"});
  EXPECT_THAT(found.block(), ElementsAre("unresolved:", "  a/x.sv:1,2", "  d.sv:1"));

  std::string many;
  for (int i = 0; i < 53; ++i) many += "// cnt\n";
  const std::vector<source::WholeSet::Text> long_file = {{"/p/m.sv", many}};
  found = find(roots, {.texts = long_file, .name = "cnt", .declaring = "/p/m.sv"});
  EXPECT_EQ(found.listed.size(), 50u);
  EXPECT_EQ(found.block().back(), "  \u2026 and 3 more");
  EXPECT_THAT(Mentions{}.block(), testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex_mcp::tools::mentions
