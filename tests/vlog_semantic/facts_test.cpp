// What a file's digest tells the index: its units, the members under each owner, its sites, bases, re-exports and
// the references that the index files.
#include "vlog_semantic/workspace/facts.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

FileFacts digest(std::string_view text) { return analyzed_facts("a.sv", text).facts; }

// `owner kind name h`, or `c` for an ordinary member; then its type name when it has one.
std::vector<std::string> members(const FileFacts& facts) {
  std::vector<std::string> lines;
  for (const auto& [owner, decl] : facts.members) {
    lines.push_back(fmt::format("{} {} {} {}{}", owner, word_of(decl.kind), decl.name, decl.hierarchical ? 'h' : 'c',
                                decl.type_name.empty() ? "" : " " + decl.type_name));
  }
  return lines;
}

std::vector<std::string> units(const FileFacts& facts) {
  std::vector<std::string> lines;
  for (const Decl& unit : facts.units) lines.push_back(fmt::format("{} {}", word_of(unit.kind), unit.name));
  return lines;
}

TEST(Facts, AdmitMembersByTheKindOfTheirOwner) {
  using testing::ElementsAre;
  EXPECT_THAT(members(digest("module m; logic x; begin : g wire y; end task t; endtask endmodule")),
              ElementsAre("m var x h", "m block g h m.g", "m.g net y h", "m task t h"));
  EXPECT_THAT(members(digest("interface i; logic x; begin : g wire y; end sub u(); endinterface")),
              ElementsAre("i var x c", "i block g c i.g", "i.g net y c", "i instance u h sub"));
  EXPECT_THAT(members(digest("package p; typedef struct { int a; } t; class c; int k; endclass endpackage")),
              ElementsAre("p typedef t c", "t structmember a c", "p class c c c", "c var k c"));
  EXPECT_THAT(members(digest("module m(input a); parameter P = 1; function void f(); int z; endfunction endmodule")),
              ElementsAre("m port a c", "m param P c", "m function f h"));
}

TEST(Facts, UnitsAreTheFileLevelDesignUnitsTypesAndClasses) {
  EXPECT_THAT(units(digest("function void f(); endfunction parameter P = 1; typedef int t; class c; endclass "
                           "package p; endpackage interface i; endinterface module m; endmodule")),
              testing::ElementsAre("typedef t", "class c", "package p", "interface i", "module m"));
  EXPECT_EQ(digest("/* never closed"), FileFacts{.path = "a.sv"});
}

TEST(Facts, SitesAndBasesLieInsideUnits) {
  const FileFacts facts = digest(R"(package p; sub in_package(); endpackage
bind top chk at_file_level();
module top; sub u1(), u2(); bind sub chk checker_of_sub(); endmodule
class c extends b; endclass
class d; endclass)");
  ASSERT_EQ(facts.instantiations.size(), 2u);
  EXPECT_EQ(facts.instantiations[0].module, "sub");
  EXPECT_EQ(facts.instantiations[0].site.unit.name, "top");
  EXPECT_EQ(facts.instantiations[0].site.instances.size(), 2u);
  EXPECT_EQ(facts.instantiations[1].module, "chk");
  ASSERT_EQ(facts.inheritance.size(), 1u);
  EXPECT_EQ(facts.inheritance[0].base, "b");
  EXPECT_EQ(facts.inheritance[0].derived.name, "c");
}

TEST(Facts, ReexportEachPathOnce) {
  const FileFacts facts = digest(R"(package p;
  import q::x; import r::*;
  export *::*; export q::x;
  export "DPI-C" function f;
endpackage)");
  std::vector<std::string> reexports;
  for (const ReexportFact& fact : facts.reexports) {
    reexports.push_back(fmt::format("{} {}::{}", fact.package, fact.reexport.source, fact.reexport.name));
  }
  EXPECT_THAT(reexports, testing::ElementsAre("p q::x", "p r::*"));
}

TEST(Facts, FileOnlyReferencesThatTheIndexCanUse) {
  const std::string_view text = R"(module m;
  parameter P = 1;
  logic v;
  function void f(); int z; z = P + v + u; endfunction
  sub s(.a(w));
endmodule)";
  const FileFacts facts = digest(text);
  std::vector<std::string> references;
  for (const ReferenceFact& fact : facts.references) {
    if (const auto* local = std::get_if<LocalReference>(&fact)) {
      references.push_back(fmt::format("local {}", text.substr(local->range.start, local->range.size())));
    } else {
      const Lookup& lookup = facts.lookups[std::get<ExternalReference>(fact).lookup];
      references.push_back(fmt::format("external {} {}", lookup.name, fmt::join(lookup.candidates, ",")));
    }
  }
  // `v` is a hierarchical member, `z` local to the function, `u` and `w` unresolved.
  EXPECT_THAT(references, testing::ElementsAre("local P", "external sub sub", "external a sub"));
}

TEST(Facts, DeclareTheSameWhenOnlyPlacesAndMacroBodiesChange) {
  const FileFacts before = digest("`define A 1\nmodule m; parameter P = 1; endmodule");
  const FileFacts moved = digest("`define A 2\n\n\nmodule m;\n  parameter P = 2;\nendmodule\n`undef A");
  EXPECT_NE(before, moved);
  EXPECT_TRUE(before.declares_the_same(moved));
  EXPECT_FALSE(before.declares_the_same(digest("`define A(x) 1\nmodule m; parameter P = 1; endmodule")));
  EXPECT_FALSE(before.declares_the_same(digest("`define A 1\nmodule m; parameter Q = 1; endmodule")));
  // What only a hierarchical path reaches is no declaration that other files see by name.
  EXPECT_TRUE(before.declares_the_same(digest("`define A 1\nmodule m; parameter P = 1; wire w; endmodule")));
}

}  // namespace
