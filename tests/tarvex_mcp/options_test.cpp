#include "tarvex_mcp/options.hpp"

#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp {
namespace {

base::Result<Options> parsed(std::vector<std::string_view> arguments) { return parse_options(arguments); }

std::string refusal(std::vector<std::string_view> arguments) {
  const base::Result<Options> options = parsed(std::move(arguments));
  return options ? "" : options.error();
}

TEST(Options, Refusals) {
  const support::TempDir dir({{"file.sv", ""}});
  EXPECT_EQ(refusal({"--help"}), "unknown option: --help");
  EXPECT_EQ(refusal({"-h"}), "unknown option: -h");
  EXPECT_EQ(refusal({"--root=rtl"}), "unknown option: --root=rtl");
  EXPECT_EQ(refusal({"top.sv"}), "unknown option: top.sv");
  for (const char* option : {"--root", "--filelist", "--index-cache"}) {
    EXPECT_EQ(refusal({option}), std::string(option) + " needs a value");
  }
  // Roots are looked at only after every argument was read.
  EXPECT_EQ(refusal({"--root", "missing", "--bad"}), "unknown option: --bad");
  EXPECT_EQ(refusal({"--root", "missing"}), "--root missing: not a directory");
  EXPECT_EQ(refusal({"--root", "file.sv"}), "--root file.sv: not a directory");
  EXPECT_EQ(refusal({"--root", ".", "--root", "missing"}), "--root missing: not a directory");
}

TEST(Options, RootsAreCanonicalAndDistinct) {
  const support::TempDir dir({{"a/x.sv", ""}, {"b/y.sv", ""}});
  dir.link("la", "a");
  const base::Result<Options> options = parsed({"--root", "a", "--root", "b", "--root", "./a", "--root", "la",
                                                "--filelist", "one", "--filelist", "--verbose", "--read-only"});
  ASSERT_TRUE(options) << options.error();
  ASSERT_EQ(options->roots.size(), 2u);
  EXPECT_EQ(options->roots[0].display(), dir.absolute("a"));
  EXPECT_EQ(options->roots[1].display(), dir.absolute("b"));
  // A value is the next argument, whatever it looks like.
  EXPECT_EQ(options->filelist->display(), "--verbose");
  EXPECT_TRUE(options->read_only);
  EXPECT_FALSE(options->verbose);

  const base::Result<Options> plain = parsed({});
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->roots.size(), 1u);
  EXPECT_EQ(plain->roots[0].display(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace tarvex_mcp
