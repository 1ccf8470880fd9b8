#include "tarvex_mcp/tools/outline.hpp"

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::tools::outline {
namespace {

Answer outlined(const support::TempDir& dir, const char* arguments) {
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(dir.absolute("")))}}, log);
  return outline(project, *json::parse(arguments));
}

TEST(Outline, DeclarationsAsATreeWithLineRanges) {
  const support::TempDir dir({{"m.sv",
                               "module m (\n"
                               "  input clk\n"
                               ");\n"
                               "  typedef enum {A, B} state_t;\n"
                               "  function automatic int f(int x);\n"
                               "    return x;\n"
                               "  endfunction\n"
                               "endmodule\n"},
                              {"empty.sv", "// nothing\n"},
                              {"broken.sv", "module b;\n  wire = ;\n  assign = ;\nendmodule\n"}});
  EXPECT_EQ(outlined(dir, R"({"file": "m.sv"})").text,
            "module m  1\u20138\n"
            "  port clk  2\n"
            "  typedef state_t  4\n"
            "  enum_value A  4\n"
            "  enum_value B  4\n"
            "  function f  5\u20137\n"
            "    argument x  5\n");
  EXPECT_EQ(outlined(dir, R"({"file": "empty.sv"})").text, "");
  const Answer broken = outlined(dir, R"({"file": "broken.sv"})");
  EXPECT_FALSE(broken.error);
  EXPECT_THAT(broken.text, testing::StartsWith("error 2: "));
  EXPECT_THAT(broken.text, testing::HasSubstr("\nerror 3: "));
}

TEST(Outline, Refusals) {
  const support::TempDir dir({{"d/x.sv", ""}, {"bad.sv", "\xff"}});
  EXPECT_EQ(outlined(dir, "{}").text, "give exactly one of `file` and `unit`.");
  EXPECT_EQ(outlined(dir, R"({"file": "d"})").text, "`d` is not a file.");
  EXPECT_EQ(outlined(dir, R"({"file": "nope.sv"})").text, "`nope.sv` does not exist under any root.");
  const Answer bad = outlined(dir, R"({"file": "bad.sv"})");
  EXPECT_TRUE(bad.error);
  EXPECT_EQ(bad.text, "cannot read `bad.sv`: not UTF-8 text");
}

}  // namespace
}  // namespace tarvex_mcp::tools::outline
