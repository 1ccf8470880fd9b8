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

}  // namespace
