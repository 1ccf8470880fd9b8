// The load reads and analyses files on a pool; whatever the number of threads, the project, its answers and the
// cache files it writes must be those of one thread.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/hierarchy.hpp"
#include "tarvex_project/store.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/threaded_project.hpp"

namespace tarvex_mcp::project {
namespace {

struct Loaded {
  std::string log;  // without the milliseconds
  std::vector<std::string> records;
  std::vector<std::string> unreadable;
  std::vector<std::string> stamps;
  std::string hierarchy;
  std::string cache_file;
  std::string image_file;
  std::string refresh;  // what a refresh after the load found, when one ran
};

// What changes under a loaded project: a module gains a port, a file that did not parse now does, one is added,
// one is gone and one is no longer UTF-8 text.
void edit_project(const support::TempDir& dir) {
  dir.write("src/rtl/m05.sv", "module m05(input logic [7:0] d, output logic e);\n  m04 u(.d(d));\nendmodule\n");
  dir.write("src/rtl/broken.sv", "module broken; m05 u(); endmodule\n");
  dir.write("src/rtl/m40.sv", "module m40(input logic [7:0] d);\n  m39 u(.d(d));\nendmodule\n");
  std::filesystem::remove(dir.absolute("src/rtl/m07.sv"));
  dir.write("src/rtl/m09.sv", "module m09; // caf\xe9\nendmodule\n");
}

// The project as `support::write_threaded_project` leaves it.
void restore_project(const support::TempDir& dir) {
  std::filesystem::remove(dir.absolute("src/rtl/m40.sv"));
  support::write_threaded_project(dir, "src");
}

// A load, and after `edit_project` a refresh when `edit` says so.
Loaded load(const support::TempDir& dir, std::size_t threads, const std::string& cache, bool edit = false) {
  const base::Path cache_dir(dir.absolute(cache));
  std::string log;
  Project project = Project::load(
      {.roots = {*base::os::canonical(base::Path(dir.absolute("src")))}, .index_cache = cache_dir, .threads = threads},
      log);
  Loaded loaded{.log = std::regex_replace(log, std::regex("in [0-9]+ ms"), "in _ ms")};
  if (edit) {
    edit_project(dir);
    loaded.refresh = project.refresh(true).debug();
  }
  loaded.records = support::encoded_records(project.index);
  for (const Unreadable& file : project.unreadable)
    loaded.unreadable.push_back(file.path.bytes() + ": " + file.message);
  for (const auto& [path, stamp] : project.stamps)
    loaded.stamps.push_back(fmt::format("{} {}", path.bytes(), stamp.hash));
  loaded.hierarchy = tools::hierarchy::hierarchy(project, json::Json::object()).text;
  static_cast<void>(project.save_cache());
  loaded.cache_file = dir.read(cache + "/" + std::string(tarvex_project::AgentStore.records));
  loaded.image_file = dir.read(cache + "/" + std::string(tarvex_project::AgentStore.image));
  return loaded;
}

void expect_same(const Loaded& many, const Loaded& one, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(many.log, one.log);
  EXPECT_EQ(many.records, one.records);
  EXPECT_EQ(many.unreadable, one.unreadable);
  EXPECT_EQ(many.stamps, one.stamps);
  EXPECT_EQ(many.hierarchy, one.hierarchy);
  EXPECT_EQ(many.cache_file, one.cache_file);
  EXPECT_EQ(many.image_file, one.image_file);
  EXPECT_EQ(many.refresh, one.refresh);
}

TEST(LoadThreads, ManyThreadsLoadWhatOneLoadsColdAndFromTheCache) {
  support::TempDir dir;
  support::write_threaded_project(dir, "src");
  const Loaded cold = load(dir, 1, "one");
  ASSERT_EQ(cold.records.size(), 43u);
  ASSERT_EQ(cold.unreadable.size(), 1u);
  ASSERT_FALSE(cold.image_file.empty());
  const Loaded warm = load(dir, 1, "one");
  ASSERT_NE(warm.log.find("(0 from the editor's cache, 43 from its own)"), std::string::npos) << warm.log;
  std::filesystem::remove(dir.absolute("one/" + std::string(tarvex_project::AgentStore.image)));
  const Loaded decoded = load(dir, 1, "one");

  for (const std::size_t threads : support::ManyThreads) {
    const std::string cache = fmt::format("many{}", threads);
    expect_same(load(dir, threads, cache), cold, fmt::format("cold on {} threads", threads));
    expect_same(load(dir, threads, cache), warm, fmt::format("warm on {} threads", threads));
    std::filesystem::remove(dir.absolute(cache + "/" + std::string(tarvex_project::AgentStore.image)));
    expect_same(load(dir, threads, cache), decoded, fmt::format("decoding on {} threads", threads));
  }
}

// A refresh reads and analyses the changed and the new files on the pool, and takes what they gave in their order.
TEST(LoadThreads, ARefreshOnManyThreadsTakesWhatOneTakes) {
  support::TempDir dir;
  support::write_threaded_project(dir, "src");
  const Loaded one = load(dir, 1, "one", true);
  EXPECT_EQ(one.refresh, "Refresh { changed: 2, added: 1, removed: 2, walked: true }");
  ASSERT_EQ(one.records.size(), 42u);
  ASSERT_EQ(one.unreadable.size(), 2u);
  EXPECT_NE(one.unreadable[1].find("m09.sv"), std::string::npos) << one.unreadable[1];
  EXPECT_NE(one.hierarchy.find("m40"), std::string::npos);
  EXPECT_NE(one.hierarchy.find("broken"), std::string::npos);
  for (const std::size_t threads : support::ManyThreads) {
    restore_project(dir);
    expect_same(load(dir, threads, fmt::format("many{}", threads), true), one,
                fmt::format("a refresh on {} threads", threads));
  }
}

}  // namespace
}  // namespace tarvex_mcp::project
