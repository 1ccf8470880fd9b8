// What a rename refuses before it edits anything: a name that is no name, a place that holds no declaration it can
// pin down, and a declaration it cannot tell from another.
#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor {
namespace {

using testing::Project;

TEST(RenameTarget, RefusesWhatItCannotPinToOneDeclaration) {
  const Project project{
      {"m.sv",
       "module m;\n  wire a;\n  assign a = q;\n  assign top.u.z = 1'b0;\n  assign p::c = 1'b0;\n  sub s(.x(a));\n"
       "endmodule\n"},
      {"one.sv", "module twice; endmodule\n"},
      {"two.sv", "module twice; wire w; endmodule\n"},
      {"use.sv", "module use; twice t(); endmodule\n"},
  };
  struct Case {
    std::string path, word;
    int nth;
    std::string name, sentence;
  };
  const Case cases[] = {
      {"m.sv", "a", 1, "a", "`a` is the name it already has."},
      {"m.sv", "q", 0, "b",
       "`q` is not resolved to any declaration, so tarvex cannot tell what renaming it would mean."},
      {"m.sv", "z", 0, "b",
       "`z` is a segment of a hierarchical path tarvex could not resolve to one declaration (a unit the path passes "
       "through is not among the files tarvex indexes, or is declared more than once); rename the declaration itself."},
      {"m.sv", "c", 0, "b",
       "`c` is declared outside the files tarvex indexes, so a rename here would only be half a rename."},
      {"m.sv", "wire", 0, "b", "there is no symbol to rename at this position."},
      {"use.sv", "twice", 0, "b",
       "`twice` is declared in more than one indexed file (one.sv, two.sv); tarvex will not guess which declaration "
       "this rename means."},
      {"two.sv", "w", 0, "b",
       "`twice` is declared in more than one indexed file (one.sv, two.sv); tarvex will not guess which declaration "
       "this rename means."},
  };
  for (const Case& c : cases) {
    const auto result = project.rename(c.path, c.word, c.nth, c.name);
    ASSERT_FALSE(result) << c.sentence;
    EXPECT_EQ(result.error(), c.sentence);
  }
  trace::RenameTrace trace;
  const auto outside = rename::renaming(project.sources, "rtl/x.sv", 0, "b", nullptr, trace);
  EXPECT_EQ(outside.error(),
            "x.sv is not one of the files tarvex indexes; nothing outside the project scope can be renamed.");
  EXPECT_EQ(trace.verify.ms, 0.0);
  EXPECT_EQ(trace.selected, 4u);
}

TEST(RenameTarget, AReferenceInAnotherFileRenamesTheDeclaration) {
  const Project project{{"leaf.sv", "module leaf; endmodule\n"}, {"top.sv", "module top; leaf u(); endmodule\n"}};
  trace::RenameTrace trace;
  const auto result = project.rename("top.sv", "leaf", 0, "node", &trace);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->edits.size(), 2u);
  EXPECT_EQ(result->edits[0].path, base::Path("leaf.sv"));
  EXPECT_EQ(project.applied(*result).at("top.sv"), "module top; node u(); endmodule\n");
  EXPECT_EQ(trace.edited, 2u);
  EXPECT_EQ(trace.index_group.kept_files, 1u);
}

}  // namespace
}  // namespace vlog_refactor
