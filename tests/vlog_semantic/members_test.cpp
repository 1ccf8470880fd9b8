// Members that a unit has by way of others: base classes, the types of members, and re-exports.
#include "vlog_semantic/workspace/members.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/project.hpp"

namespace {

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

std::vector<std::string> names(const std::vector<NamedDef>& members) {
  std::vector<std::string> words;
  for (const NamedDef& member : members) words.emplace_back(member.name);
  return words;
}

std::vector<std::string> chain(const WorkspaceIndex& index, std::string_view name) {
  std::vector<std::string> words;
  for (const std::string_view base : base_chain(index, name)) words.emplace_back(base);
  return words;
}

TEST(Members, BaseChainsFollowClassesAndTypedefsAndEndAtARepeat) {
  const project::Project project(std::vector<project::File>{{"c.sv", R"(class a; int x; int z; endclass
class b extends a; int x; endclass
class c extends b; int y; endclass
class d extends e; endclass
class e extends d; endclass
class f extends pk::c; endclass
typedef c alias_t;)"}});
  const WorkspaceIndex& index = project.index();
  EXPECT_THAT(chain(index, "c"), testing::ElementsAre("b", "a"));
  EXPECT_THAT(chain(index, "d"), testing::ElementsAre("e"));
  EXPECT_THAT(chain(index, "f"), testing::ElementsAre("c", "b", "a"));
  EXPECT_THAT(chain(index, "alias_t"), testing::ElementsAre("c", "b", "a"));
  EXPECT_THAT(names(own_members(index, "c")), testing::ElementsAre("y", "x", "z"));
  ASSERT_EQ(own_chain(index, "c", "x").size(), 1u);
  EXPECT_EQ(own_chain(index, "c", "x")[0].name_range, index.member("b", "x")[0].name_range);
}

TEST(Members, PathsFoldThroughTheTypesOfMembers) {
  const project::Project project({{"top.sv", "module top; core u_core(); endmodule"},
                                  {"core.sv", "module core; alu u_alu(); endmodule"},
                                  {"alu.sv", "module alu; wire carry; endmodule"},
                                  {"p.sv", "package p; cfg_t cfg; endpackage"}});
  const WorkspaceIndex& index = project.index();
  EXPECT_EQ(fold_path(index, "top::u_core::u_alu", Reach::Hierarchical), "alu");
  EXPECT_EQ(fold_path(index, "p::cfg", Reach::Hierarchical), std::nullopt);
  EXPECT_EQ(fold_path(index, "p::cfg"), "cfg_t");
  EXPECT_EQ(fold_path(index, "nothing"), "nothing");
  EXPECT_EQ(fold_path(index, "nothing", Reach::Hierarchical), std::nullopt);
  EXPECT_THAT(names(members_of_chain_in(index, "top::u_core::u_alu", Reach::Hierarchical)),
              testing::ElementsAre("carry"));
}

TEST(Members, ReexportsAreFollowedBreadthFirstAndOnce) {
  const project::Project project({
      {"p1.sv", "package p1; localparam int own = 1; export p2::*; endpackage"},
      {"p2.sv", "package p2; localparam int two = 2; export p3::x; endpackage"},
      {"p3.sv", "package p3; localparam int x = 3; localparam int hidden = 4; endpackage"},
      {"loop.sv", "package l1; export l2::*; endpackage package l2; export l1::*; endpackage"},
  });
  const WorkspaceIndex& index = project.index();
  ASSERT_EQ(reexported_member(index, "p1", "x").size(), 1u);
  EXPECT_THAT(reexported_member(index, "p1", "own"), testing::IsEmpty());
  EXPECT_THAT(index.exports("p1").names, testing::ElementsAre("own", "two", "x"));
  EXPECT_THAT(reexported_member(index, "l1", "y"), testing::IsEmpty());
  EXPECT_THAT(index.exports("l1").names, testing::IsEmpty());
}

}  // namespace
