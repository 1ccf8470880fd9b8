#include "tarvex_core/canonical.hpp"

#include <gtest/gtest.h>

#include "base/os/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

TEST(CanonicalPaths, AgreeWithTheSystemWhateverTheSpelling) {
  const support::TempDir dir{{"rtl/a.sv", ""}, {"ip/deep/b.sv", ""}};
  dir.link("link.sv", "rtl/a.sv");
  dir.link("rtl/ip", "../ip/deep");
  dir.link("loop", "loop");
  // A spelling that is equal to an earlier one gets its answer, so a link named with a trailing separator comes first.
  const std::string paths[] = {
      "rtl/ip/",
      "rtl/a.sv",
      "./rtl//a.sv",
      "link.sv",
      "rtl/ip/b.sv",
      "rtl/ip/../../rtl/a.sv",
      "ip/deep/b.sv",
      "rtl/ip/.",
      "rtl/ip",
      "rtl",
      ".",
      "rtl/gone.sv",
      "gone/a.sv",
      "rtl/a.sv/x",
      "loop/a.sv",
      "loop",
      "rtl/../rtl/.",
      dir.absolute("rtl/ip/b.sv"),
  };
  CanonicalPaths canonical;
  // Twice, so that the second answer comes from what the first remembered.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) EXPECT_EQ(canonical.identity(path), base::os::identity(path)) << path;
  }
}

}  // namespace
}  // namespace tarvex_core
