// The gate of the port refactorings: overlaps, nothing to do, and a result whose ports or connections are not the
// ones the operation meant.
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/ports/plan.hpp"

namespace vlog_refactor::ports {
namespace {

using testing::Project;

TEST(PortPlan, SettleKeepsInsertionsAndRefusesOverlaps) {
  Plan plan;
  plan.add(1, {{{4, 4}, "b"}});
  plan.add(0, {{{2, 2}, "x"}});
  plan.add(1, {{{4, 4}, "c"}, {{0, 2}, ""}});
  plan.add(1, {});
  ASSERT_TRUE(Plan::settle(plan.edits));
  ASSERT_EQ(plan.edits.size(), 2u);
  EXPECT_EQ(plan.edits[0].file, 0u);
  EXPECT_EQ(plan.edits[1].edits, (std::vector<TextEdit>{{{0, 2}, ""}, {{4, 4}, "b"}, {{4, 4}, "c"}}));

  std::vector<PositionEdits> overlapping{{0, {{{0, 4}, ""}, {{2, 2}, "x"}}}};
  EXPECT_EQ(Plan::settle(overlapping).error(), "two of the edits tarvex computed overlap, so it made none.");
}

TEST(PortPlan, ShapeListsPortsAndConnections) {
  const Shape shape =
      ports::shape("module m (input a, b);\n  m u0 (.a(x), .*), u1 (x, ), u2 ();\n  M u3 (.a(x));\nendmodule\n", "m");
  ASSERT_TRUE(shape.ports);
  EXPECT_EQ(*shape.ports, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(shape.instances, (std::vector<Shape::Instance>{{"u0", {"a", "*"}}, {"u1", {"", ""}}, {"u2", {}}}));
  EXPECT_FALSE(ports::shape("module t;\nendmodule\n", "m").ports);
}

TEST(PortPlan, FinishRefusesWhatTheOperationDidNotMean) {
  const Project project{{"m.sv", "module m (input a);\nendmodule\n"}};
  scope::Scope scope = scope::Scope::build(project.sources);

  Plan empty;
  empty.warnings.push_back(note("w"));
  empty.expected.emplace_back(0, Shape{});
  EXPECT_EQ(finish(scope, std::move(empty), "m", "adding port `b` to `m`").error(),
            "tarvex found nothing to change for adding port `b` to `m`.");

  // The edit adds a port, but the plan expected the header as it was.
  Plan wrong;
  wrong.add(0, {{{17, 17}, ", input b"}});
  wrong.expected.emplace_back(0, ports::shape(project.sources[0].text, "m"));
  EXPECT_EQ(finish(scope, std::move(wrong), "m", "adding port `b` to `m`").error(),
            "adding port `b` to `m` would not leave m.sv with the signature tarvex intended; no edits were made.");

  Plan right;
  right.add(0, {{{17, 17}, ", input b"}});
  right.expected.emplace_back(0, Shape{std::vector<std::string>{"a", "b"}, {}});
  right.count = 3;
  const auto finished = finish(scope, std::move(right), "m", "adding port `b` to `m`");
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->count, 3u);
  EXPECT_EQ(project.applied(finished->edit).at("m.sv"), "module m (input a, input b);\nendmodule\n");
}

}  // namespace
}  // namespace vlog_refactor::ports
