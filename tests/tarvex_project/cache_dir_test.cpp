#include "tarvex_project/cache_dir.hpp"

#include <filesystem>
#include <map>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/hash.hpp"
#include "tests/support/temp_dir.hpp"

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

// What a killed writer of a cache file left goes once it is older than any write takes; what a writer still writes,
// what only looks alike and the cache files themselves stay.
TEST(CacheDir, RemovesTheTemporariesThatKilledWritersLeft) {
  namespace fs = std::filesystem;
  support::TempDir dir;
  const auto old = [&](const std::string& name) {
    fs::last_write_time(dir.absolute(name), fs::file_time_type::clock::now() - std::chrono::minutes(11));
  };
  const std::vector<std::string> gone = {".index-image.4012.0.tarvex-tmp", ".index-cache.17.3.tarvex-tmp",
                                         "index-image.4012.tmp"};
  const std::vector<std::string> kept = {
      ".index-image.4013.0.tarvex-tmp",  // written a minute ago
      "index-image",
      "index-cache",
      ".index-image.12.tarvex-tmp",
      ".index-image.x.0.tarvex-tmp",
      ".index-image-mcp.1.2.tarvex-tmp",
      ".other.1.2.tarvex-tmp",
      "index-image..tmp",
      "index-image.4a.tmp",
  };
  for (const std::string& name : gone) dir.write(name, "image");
  for (const std::string& name : kept) dir.write(name, "image");
  for (const std::string& name : gone) old(name);
  for (const std::string& name : std::span(kept).subspan(1)) old(name);
  fs::last_write_time(dir.absolute(kept[0]), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  // Neither a directory nor a link is a writer's file, whatever its name and age.
  fs::create_directory(dir.absolute(".index-image.5.6.tarvex-tmp"));
  old(".index-image.5.6.tarvex-tmp");
  dir.write("elsewhere", "precious");
  old("elsewhere");
  dir.link(".index-cache.7.8.tarvex-tmp", dir.absolute("elsewhere"));

  const std::string_view names[] = {"index-cache", "index-image"};
  remove_stale_temporaries(Path(dir.absolute("")), names);
  std::vector<std::string> left = kept;
  left.insert(left.end(), {".index-image.5.6.tarvex-tmp", "elsewhere", ".index-cache.7.8.tarvex-tmp"});
  EXPECT_THAT(dir.names(), testing::UnorderedElementsAreArray(left));
  EXPECT_EQ(dir.read("elsewhere"), "precious");
}

}  // namespace
}  // namespace tarvex_project
