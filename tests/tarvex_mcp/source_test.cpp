#include "tarvex_mcp/tools/source.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::source {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(WholeSet, TextsAndSetAside) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"rtl/a/top.sv", "module a; endmodule\n"},
                              {"rtl/b/top.sv", "module b; endmodule\n"},
                              {"tb/tb.sv", "module tb; endmodule\n"},
                              {"root.sv", "module r; endmodule\n"},
                              {"big.sv", std::string((1 << 20) + 1, ' ')},
                              {"latin.sv", "// count_q = count; \xe9\n"}});
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(dir.absolute("")))}}, log);
  dir.write("root.sv", "\xff");
  const WholeSet set = WholeSet::read(project);
  std::vector<std::string> texts;
  for (const WholeSet::Text& text : set.texts) texts.push_back(project.relative(text.path));
  EXPECT_THAT(texts, ElementsAre("rtl/a/top.sv", "rtl/b/top.sv", "tb/tb.sv"));
  std::vector<std::string> aside;
  for (const WholeSet::SetAside& file : set.set_aside) aside.push_back(project.relative(file.path) + " " + file.reason);
  EXPECT_THAT(aside,
              ElementsAre("big.sv over 1 MiB", "latin.sv not UTF-8 text", "root.sv no longer reads: not UTF-8 text"));
  EXPECT_EQ(
      *WholeSet::warning(set.set_aside, project),
      "not indexed, so not searched or edited: big.sv (over 1 MiB), latin.sv (not UTF-8 text), root.sv (no longer "
      "reads: not UTF-8 text)");

  const std::vector<std::string_view> words = {"count"};
  const std::optional<tarvex_project::Mention> mention = tarvex_project::first_mention(set.set_aside, words);
  ASSERT_TRUE(mention);
  EXPECT_EQ(project.relative(mention->file->path), "latin.sv");
  const std::vector<std::string_view> partial = {"count_", "$count", "ount"};
  EXPECT_FALSE(tarvex_project::first_mention(set.set_aside, partial));
  EXPECT_FALSE(WholeSet::warning({}, project));
}

TEST(WholeSet, WarningNamesTenFiles) {
  const support::TempDir dir;
  const project::Project project;
  std::vector<WholeSet::SetAside> files;
  for (int i = 0; i < 12; ++i) files.push_back({base::Path("/x/f" + std::to_string(i) + ".sv"), "over 1 MiB"});
  EXPECT_THAT(*WholeSet::warning(files, project), testing::EndsWith("/x/f9.sv (over 1 MiB) and 2 more"));
  files.resize(10);
  EXPECT_THAT(*WholeSet::warning(files, project), testing::EndsWith("/x/f9.sv (over 1 MiB)"));
}

TEST(Source, Sites) {
  const support::TempDir dir({{"a.sv", "module m;\nwire w;\n"}});
  const std::vector<base::Path> roots = {*base::os::canonical(base::Path(dir.absolute("")))};
  Texts texts;
  const base::Path a = roots[0].join(base::Path("a.sv"));
  EXPECT_THAT(checked_site(roots, texts, a, 15, 16, 15, "w"), testing::Optional(FieldsAre("a.sv", 2u)));
  EXPECT_EQ(checked_site(roots, texts, a, 15, 16, 15, "x"), std::nullopt);
  EXPECT_THAT(checked_site(roots, texts, a, 0, 6, 900, "module"), testing::Optional(FieldsAre("a.sv", 3u)));
  EXPECT_EQ(checked_site(roots, texts, a, 6, 0, 0, ""), std::nullopt);
}

}  // namespace
}  // namespace tarvex_mcp::tools::source
