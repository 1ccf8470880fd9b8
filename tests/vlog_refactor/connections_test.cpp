// Connections that bind a renamed name implicitly: each is written out in the list's own layout, or the rename is
// refused with the reason it cannot tell.
#include <span>
#include <string>

#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Project;
using testing::sentences;

const std::string Leaf = "module leaf(input p, output o);\nendmodule\n";

std::string renamed(const Project& project, std::string_view path, std::string_view word, std::string_view to,
                    std::string_view show) {
  const auto result = project.rename(path, word, 0, to);
  if (!result) return "refused: " + result.error();
  return project.applied(*result).at(std::string(show));
}

// A top.sv beside leaf.sv, and what it reads after `p` of leaf.sv is renamed to `q`, or "refused: " and the reason.
struct TopCase {
  std::string top, expected;
};

void expect_renamed_tops(std::span<const TopCase> cases) {
  for (const TopCase& c : cases) {
    const Project project{{"leaf.sv", Leaf}, {"top.sv", c.top}};
    EXPECT_EQ(renamed(project, "leaf.sv", "p", "q", "top.sv"), c.expected) << c.top;
  }
}

TEST(RenameConnections, WildcardGetsThePortWrittenInTheListsLayout) {
  const TopCase cases[] = {
      {"module top;\n  wire p;\n  leaf u(.o(), .*);\nendmodule\n",
       "module top;\n  wire p;\n  leaf u(.o(), .*, .q(p));\nendmodule\n"},
      {"module top;\n  wire p;\n  leaf u(\n    .o(),\n    .*\n  );\nendmodule\n",
       "module top;\n  wire p;\n  leaf u(\n    .o(),\n    .*,\n    .q(p)\n  );\nendmodule\n"},
      {"module top;\r\n  wire p;\r\n  leaf u(\r\n    .o(),\r\n    .*\r\n  );\r\nendmodule\r\n",
       "module top;\r\n  wire p;\r\n  leaf u(\r\n    .o(),\r\n    .*,\r\n    .q(p)\r\n  );\r\nendmodule\r\n"},
      {"module top;\n  wire p;\n  leaf u(\n    .o(),\n    .* // the rest\n  );\nendmodule\n",
       "module top;\n  wire p;\n  leaf u(\n    .o(),\n    .*, // the rest\n    .q(p)\n  );\nendmodule\n"},
      {"module top;\n  wire q;\n  leaf u(.*);\nendmodule\n",
       "refused: `u` at top.sv:3 connects with `.*`, which would start binding `q` to the renamed declaration; the "
       "rename was abandoned."},
  };
  expect_renamed_tops(cases);
}

TEST(RenameConnections, RenamedSignalKeepsItsShorthandAndWildcardPorts) {
  const Project project{
      {"leaf.sv", Leaf},
      {"top.sv", "module top;\n  wire p, o;\n  leaf a(.p, .o);\n  leaf b(.*);\nendmodule\n"},
  };
  const auto result = project.rename("top.sv", "p", 0, "s");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(project.applied(*result).at("top.sv"),
            "module top;\n  wire s, o;\n  leaf a(.p(s), .o);\n  leaf b(.*, .p(s));\nendmodule\n");
  EXPECT_THAT(sentences(result->warnings),
              ElementsAre("`a` at top.sv:3 connected `p` by the shorthand `.p`; wrote `.p(s)`.",
                          "`b` at top.sv:4 bound `p` through `.*`; added `.p(s)`."));
}

TEST(RenameConnections, RefusesWhatItCannotRead) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string sentence;
  };
  const Case cases[] = {
      {{{"a.sv", Leaf}, {"b.sv", Leaf}, {"top.sv", "module top;\n  wire p;\n  leaf u(.*);\nendmodule\n"}},
       "`u` at top.sv:3 connects with `.*` to `leaf`, which is declared in more than one indexed file (a.sv, b.sv), "
       "so tarvex cannot tell whether `p` is bound implicitly; the rename was abandoned."},
      {{{"leaf.sv", "module leaf(\n`ifdef X\n  input p\n`endif\n);\nendmodule\n"},
        {"top.sv", "module top;\n  wire p;\n  leaf u(.*);\nendmodule\n"}},
       "`u` at top.sv:3 connects with `.*` to `leaf`, whose port list carries compiler directives, so whether `p` is "
       "bound implicitly depends on the configuration; the rename was abandoned."},
      {{{"top.sv", "module top;\n  wire p;\n  outside u(.*);\nendmodule\n"}},
       "`u` at top.sv:3 connects with `.*` to `outside`, which tarvex cannot read, so it cannot tell whether `p` is "
       "bound implicitly; the rename was abandoned."},
      {{{"p.sv", "package pk;\n  logic p;\nendpackage\n"},
        {"leaf.sv", Leaf},
        {"top.sv", "module top;\n  import pk::*;\n  leaf u(.*);\nendmodule\n"}},
       "`u` at top.sv:3 may bind `p` implicitly through `.*`, from a scope tarvex cannot tie to the renamed "
       "declaration (a package import, or a `bind` target it cannot name); the rename was abandoned."},
  };
  for (const Case& c : cases) {
    Project project{};
    for (const auto& [path, text] : c.files) project.sources.push_back({base::Path(path), text});
    const std::string declaring = c.files.size() == 3 && c.files[0].first == "p.sv" ? "p.sv" : "top.sv";
    const auto result = project.rename(declaring, "p", 0, "s");
    ASSERT_FALSE(result) << c.sentence;
    EXPECT_EQ(result.error(), c.sentence);
  }
}

TEST(RenameConnections, RenamedPortKeepsItsShorthandOrRefusesWhereItCannotTell) {
  const Project shorthand{{"leaf.sv", Leaf}, {"top.sv", "module top;\n  wire p;\n  leaf u(.p, .o());\nendmodule\n"}};
  const auto result = shorthand.rename("leaf.sv", "p", 0, "q");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(shorthand.applied(*result).at("top.sv"), "module top;\n  wire p;\n  leaf u(.q(p), .o());\nendmodule\n");
  // The respelled port and the signal written behind it reach the caller as one edit, the files in path order.
  ASSERT_EQ(result->edits.size(), 2u);
  EXPECT_EQ(result->edits[0].path, base::Path("leaf.sv"));
  ASSERT_EQ(result->edits[1].edits.size(), 1u);
  EXPECT_EQ(result->edits[1].edits[0].new_text, "q(p)");
  EXPECT_THAT(sentences(result->warnings),
              ElementsAre("`u` at top.sv:3 connected `p` by the shorthand `.p`; wrote `.q(p)` so "
                          "it still binds the same net."));

  const TopCase cases[] = {
      {"module top;\n  wire p;\n  leaf u(.o(), .p(+));\nendmodule\n",
       "refused: `u` at top.sv:3's connection list holds text tarvex could not parse, so it cannot tell whether it "
       "binds `p` "
       "implicitly; the rename was abandoned."},
      {"module top;\nendmodule\nbind top.x leaf u(.*);\n",
       "refused: `u` at top.sv:3 is bound into a hierarchical `bind` target, whose scope tarvex cannot name, so it "
       "cannot tell "
       "what `p` binds there implicitly; the rename was abandoned."},
      {"module top;\nendmodule\nbind nowhere leaf u(.*);\n",
       "refused: `u` at top.sv:3 is bound into `nowhere`, which tarvex cannot read, so it cannot tell what its `.*` "
       "binds; the "
       "rename was abandoned."},
  };
  expect_renamed_tops(cases);
}

}  // namespace
}  // namespace vlog_refactor
