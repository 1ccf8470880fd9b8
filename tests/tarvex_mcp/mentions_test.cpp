// The spellings a refactoring left, as the agent lists them under its answer.
#include "tarvex_mcp/tools/mentions.hpp"

#include <gmock/gmock.h>

namespace tarvex_mcp::tools::mentions {
namespace {

using testing::ElementsAre;

TEST(Mentions, ListedByFileWithWhatIsLeftOut) {
  const vlog_refactor::drive::mentions::Mentions found{
      .listed = {{"a/x.sv", 1}, {"a/x.sv", 2}, {"b/y.sv", 2}, {"a/z.sv", 1}, {"b/y.sv", 1}}, .total = 8};
  EXPECT_THAT(block(found),
              ElementsAre("unresolved:", "  a/x.sv:1,2", "  b/y.sv:2,1", "  a/z.sv:1", "  \u2026 and 3 more"));
  EXPECT_THAT(block({}), testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex_mcp::tools::mentions
