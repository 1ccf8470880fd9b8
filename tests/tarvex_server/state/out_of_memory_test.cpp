// A file whose step of the scan runs out of memory is left out, said so, and the scan indexes the rest.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tarvex_server/state/scan.hpp"
#include "tests/support/failing_allocation.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::state {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct ScannedFailing {
  bool failed = false;
  std::vector<std::string> problems;
  std::vector<std::string> units;
};

// The whole scan, with the `count`-th allocation of its files' steps failing.
ScannedFailing scan_failing(const support::TempDir& dir, std::size_t threads, std::size_t count) {
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute(""))};
  workspace.settings.scope_is_workspace = true;
  workspace.scan_threads = threads;
  const auto ignore = [](const IndexEvent&) {};
  Scan scan = begin_scan(workspace, ignore);
  ScannedFailing scanned;
  std::optional<support::FailingAllocation> failing;
  for (bool more = true; more;) {
    const bool file_step = !scan.walking && scan.position < scan.work_list.size();
    if (file_step && !failing) failing.emplace(count);
    if (!file_step && failing) {
      scanned.failed = failing->failed();
      failing.reset();
    }
    more = scan_step(workspace, scan, ignore);
  }
  if (failing) scanned.failed = failing->failed();
  failing.reset();
  scanned.problems = finish_scan(workspace, std::move(scan));
  for (const std::string unit : {"a", "b", "c"}) {
    if (!workspace.index().units(unit).empty()) scanned.units.push_back(unit);
  }
  return scanned;
}

// Every allocation of the steps in turn, on the server's thread alone and with the files read and analysed on
// workers, until the steps need no more: the file whose step it was is left out and named, the others are indexed.
TEST(OutOfMemory, AScanStepLeavesItsFileOutAndIndexesTheRest) {
  const support::TempDir dir({{"a.sv", "module a; b u(); endmodule\n"},
                              {"b.sv", "module b #(parameter W = 4) (input [W-1:0] x); endmodule\n"},
                              {"c.sv", "module c; a u(); endmodule\n"}});
  for (const std::size_t threads : {1, 3}) {
    std::size_t count = 1;
    for (; count < 50000; ++count) {
      SCOPED_TRACE(testing::Message() << threads << " threads, allocation " << count);
      const ScannedFailing scanned = scan_failing(dir, threads, count);
      // Where the work has a way that needs less, the file is indexed all the same.
      if (!scanned.failed || scanned.problems.empty()) {
        EXPECT_THAT(scanned.units, ElementsAre("a", "b", "c"));
        EXPECT_THAT(scanned.problems, IsEmpty());
        if (!scanned.failed) break;
        continue;
      }
      ASSERT_EQ(scanned.problems.size(), 1u);
      const std::string& problem = scanned.problems.front();
      const std::string left_out = problem.substr(problem.rfind('/') + 1, 1);
      EXPECT_EQ(problem, dir.absolute(left_out + ".sv") + ": out of memory; not indexed");
      EXPECT_EQ(scanned.units.size(), 2u);
      EXPECT_THAT(scanned.units, testing::Not(testing::Contains(left_out)));
    }
    EXPECT_GT(count, 1u);
    EXPECT_LT(count, 50000u);
  }
}

}  // namespace
}  // namespace tarvex_server::state
