// What a file includes, imports with `::*` and declares as packages, read from its tokens alone.
#include "vlog_semantic/inclusions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// A wildcard at the very start or end of the text, an import of one name, an include of a macro and a package with a
// lifetime are where a reader that looks one token too far or too near goes wrong.
TEST(Inclusions, AreWhatTheTokensSayInTextOrder) {
  const auto tokens = vlog_parser::tokenize(
      ":: * `include \"dir/a.svh\"\n`include <b.svh>\n`include `C\n"
      "import p::*; package automatic q; import r::x; endpackage\n"
      "module m; import s :: *; endmodule\n"
      "package t; endpackage u::*");
  ASSERT_TRUE(tokens);
  const vlog_semantic::inclusions::Inclusions found = vlog_semantic::inclusions::of(*tokens);
  EXPECT_THAT(found.included, ElementsAre("a.svh", "b.svh"));
  EXPECT_THAT(found.imported, ElementsAre("p", "s", "u"));
  EXPECT_THAT(found.declared, ElementsAre("q", "t"));
}

// A forward `typedef class` or `typedef interface class` opens no body, and a class ends at its own `endclass` even
// when another follows.
TEST(Inclusions, KnowWhichIncludesStandInsideAClassBody) {
  const auto tokens = vlog_parser::tokenize(
      "`include \"before.svh\"\ntypedef class c;\ntypedef interface class i;\n`include \"after_typedef.svh\"\n"
      "class c; int n;\n`include \"dir/methods.svh\"\nendclass\n"
      "module m;\n`include \"in_module.svh\"\nendmodule\nendclass\n`include \"last.svh\"\n");
  ASSERT_TRUE(tokens);
  const vlog_semantic::inclusions::Inclusions found = vlog_semantic::inclusions::of(*tokens);
  EXPECT_THAT(found.included,
              ElementsAre("before.svh", "after_typedef.svh", "methods.svh", "in_module.svh", "last.svh"));
  EXPECT_THAT(found.in_class, ElementsAre("methods.svh"));
}

// What a file inside a class body includes anywhere is inside it too; what a file outside includes is not.
TEST(Inclusions, InsideAClassBodyReachesWhatThoseFilesInclude) {
  namespace inclusions = vlog_semantic::inclusions;
  const inclusions::Inclusions top{.included = {"a.svh", "m.svh"}, .in_class = {"a.svh"}};
  const inclusions::Inclusions a{.included = {"b.svh"}};
  const inclusions::Inclusions b{.included = {"a.svh", "c.svh"}};  // a cycle ends
  const inclusions::Inclusions m{.included = {"d.svh"}};
  const std::vector<inclusions::Source> files{{"top.sv", &top}, {"a.svh", &a}, {"b.svh", &b}, {"m.svh", &m}};
  EXPECT_THAT(inclusions::included_in_classes(files), ElementsAre("a.svh", "b.svh", "c.svh"));
}

}  // namespace
