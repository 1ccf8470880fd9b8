#include "tarvex_project/cache_dir.hpp"

#include <map>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/hash.hpp"

namespace tarvex_project {
namespace {

using base::Flavor;
using base::Path;
using Variables = std::map<std::string, std::string, std::less<>>;

std::string cache_dir(Flavor flavor, const Variables& variables) {
  const auto environment = [&](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  const std::optional<Path> dir = user_cache_dir(flavor, environment);
  return dir ? dir->bytes() : "<none>";
}

TEST(CacheDir, FollowsTheHostsConventions) {
  const Variables all = {{"LOCALAPPDATA", "/l"}, {"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}};
  EXPECT_EQ(cache_dir(Flavor::Posix, all), "/l");
  EXPECT_EQ(cache_dir(Flavor::Posix, {{"LOCALAPPDATA", ""}, {"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}}), "/x");
  EXPECT_EQ(cache_dir(Flavor::Posix, {{"XDG_CACHE_HOME", "rel"}, {"HOME", "/h"}}), "/h/.cache");
  EXPECT_EQ(cache_dir(Flavor::Posix, {{"HOME", ""}}), "<none>");
  EXPECT_EQ(cache_dir(Flavor::Windows, {{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}}),
            "C:\\Users\\u\\AppData\\Local");
  EXPECT_EQ(cache_dir(Flavor::Windows, {{"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}}), "<none>");
}

TEST(CacheDir, NamesAProjectByItsRootsInAnyOrder) {
  const Path base("/c");
  const std::vector<Path> roots = {Path("/w/b"), Path("/w/a")};
  const std::vector<Path> swapped = {Path("/w/a"), Path("/w/b")};
  const std::optional<Path> dir = project_cache_dir(base, roots, std::nullopt);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->bytes(), fmt::format("/c/tarvex/index/{:016x}", base::fnv1a("/w/a\n/w/b")));
  EXPECT_EQ(project_cache_dir(base, swapped, std::nullopt), dir);
  EXPECT_NE(project_cache_dir(base, std::vector<Path>{Path("/w/A"), Path("/w/b")}, std::nullopt), dir);
  EXPECT_EQ(project_cache_dir(base, {}, Path("/w/files.f"))->bytes(),
            fmt::format("/c/tarvex/index/{:016x}", base::fnv1a("/w/files.f")));
  EXPECT_EQ(project_cache_dir(base, {}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tarvex_project
