#include "tarvex_server/state/scan_trace.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tarvex_server/state/scan.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_server/state/scan_all.hpp"

namespace tarvex_server::state {
namespace {

TEST(ScanTrace, ATracedScanLeavesItsFiguresForTheServer) {
  support::TempDir dir({{"p/a.sv", "`define W 1\nmodule a; wire w; endmodule\n"},
                        {"p/b.sv", "`include \"x.svh\"\nmodule b; a u(); endmodule\n"}});
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.cache_path = base::Path(dir.absolute("cache"));

  scan_all(workspace, false);
  EXPECT_FALSE(workspace.scan_trace.tracing);  // nothing to write

  scan_all(workspace, true);
  const ScanTrace& trace = workspace.scan_trace;
  EXPECT_EQ(trace.kind, "whole");
  EXPECT_EQ(trace.scan, 2u);
  EXPECT_EQ(trace.files, 2u);
  EXPECT_EQ(trace.cache.hits, 2u);  // both unchanged since the first scan
  EXPECT_EQ(trace.walk_dirs, 1u);
  EXPECT_EQ(trace.unit_names, 2u);
  EXPECT_EQ(trace.defines, 1u);
  EXPECT_EQ(trace.instantiations, 1u);
  EXPECT_EQ(trace.include_edges, 1u);
  EXPECT_EQ(trace.include_known, 2u);
  const auto lines = trace.lines();
  EXPECT_TRUE(lines[0].starts_with("scan 2 stages (whole, 2 files): discovery=")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ms")) << lines[0];
  EXPECT_NE(lines[1].find(" hits=2 misses=0 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" unit_names=2 unit_defs=2 "), std::string::npos) << lines[2];
}

TEST(ScanTrace, FiguresAreWrittenAsThePartsAsk) {
  ScanTrace trace = ScanTrace::make("widen", 7, true);
  trace.work_bytes = 1536;
  trace.fact_word_bytes = 1023;
  trace.slice_max = 1.005;
  const auto lines = trace.lines();
  EXPECT_NE(lines[2].find(" fact_word_kib=0 "), std::string::npos);
  EXPECT_TRUE(lines[2].ends_with(" work_kib=1")) << lines[2];
  EXPECT_TRUE(lines[1].starts_with("scan 7 counts (widen): read=0 ")) << lines[1];
  EXPECT_EQ(milliseconds_between(ScanTrace::Clock::time_point(std::chrono::seconds(2)),
                                 ScanTrace::Clock::time_point(std::chrono::seconds(1))),
            0.0);
}

}  // namespace
}  // namespace tarvex_server::state
