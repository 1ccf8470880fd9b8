// A scan reads and analyses files on a pool, and what it leaves must be what one thread leaves: the events, the
// index, the completion store, the cache file and the index image, from a cold start, from the cache with and
// without the image, and with a buffer opened while the pool had its file in hand already.
#include <chrono>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_server/state/scan.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/threaded_project.hpp"

namespace tarvex_server::state {
namespace {

struct Outcome {
  std::vector<std::string> events;
  std::vector<std::string> problems;
  std::vector<std::string> records;  // every live record, in index order
  std::optional<std::string> resolution;
  std::string candidates;
  std::string cache_file;
  std::string image_file;
  std::vector<std::string> includes;  // each file's directives and the files they reach, as the index spells them
  std::uint64_t cached = 0;
  std::uint64_t read_ahead = 0;  // files whose step took what the pool read
};

// How a scan runs besides its steps: after `open_after` file steps, a document is opened on `opened` with another
// text; after `recorded_after` steps, the cache is given a record of `recorded` for another text, as the reindexing
// of a saved file does between steps; and every `publish_every` steps what it indexed so far is published, as the
// server does between steps. With `walk_ahead` the walk is begun before the scan, as the server's start does while
// it waits.
struct Between {
  std::optional<std::size_t> open_after;
  std::string opened;
  std::optional<std::size_t> recorded_after;
  std::string recorded;
  std::optional<std::size_t> publish_every;
  std::optional<std::size_t> window;  // files kept read ahead
  bool walk_ahead = false;
};

// One scan to its end.
Outcome scan_once(const support::TempDir& dir, std::size_t threads, const std::string& cache,
                  const Between& between = {}) {
  Workspace workspace;
  workspace.roots = {base::Path(dir.absolute("p"))};
  workspace.settings.scope_is_workspace = true;
  workspace.settings.cache_path = base::Path(dir.absolute(cache));
  workspace.scan_threads = threads;
  workspace.read_ahead_window = between.window;
  Outcome outcome;
  const auto watch = [&](const IndexEvent& event) {
    outcome.events.push_back(fmt::format("{} {} {}", static_cast<int>(event.kind), event.position, event.path.bytes()));
  };
  if (between.walk_ahead) {
    // As a start does while it waits for a first open: the files the walk finds are read once the cache's file is in.
    workspace.walk_ahead();
    workspace.read_store_ahead();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  Scan scan = begin_scan(workspace, watch);
  while (scan.walking) scan_step(workspace, scan, watch);
  std::size_t steps = 0;
  while (scan_step(workspace, scan, watch)) {
    ++steps;
    if (steps == between.open_after) {
      const base::Path path(dir.absolute(between.opened));
      workspace.install_document("file://" + path.bytes(),
                                 Document::analysed(path, "module unsaved; m00 u(); endmodule\n", workspace.index()));
      open_next(workspace, scan, watch);
    }
    if (steps == between.recorded_after) {
      const base::Path path(dir.absolute(between.recorded));
      const std::string text = "module saved; endmodule\n";
      workspace.cache.record(tarvex_project::loader::analyse(path, text), text);
    }
    if (between.publish_every && steps % *between.publish_every == 0) publish_partial(workspace, scan);
  }
  outcome.cached = scan.cached;
  outcome.read_ahead = scan.trace.read_ahead;
  outcome.problems = finish_scan(workspace, std::move(scan));
  outcome.records = support::encoded_records(workspace.index());
  outcome.resolution = workspace.index().resolution();
  outcome.candidates = workspace.candidates.image();
  for (const auto& [path, directives] : workspace.includes.directives()) {
    const auto targets = workspace.includes.respelled().find(path);
    std::string line = fmt::format("{} {}", path.bytes(), directives.size());
    if (targets != workspace.includes.respelled().end()) {
      for (const base::Path& target : targets->second) line += " " + target.bytes();
    }
    outcome.includes.push_back(std::move(line));
  }
  workspace.finish_image_write();
  outcome.cache_file = dir.read(cache + "/" + std::string(tarvex_project::IndexCacheName));
  outcome.image_file = dir.read(cache + "/" + std::string(tarvex_project::IndexImageName));
  return outcome;
}

void expect_same(const Outcome& many, const Outcome& one, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(many.events, one.events);
  EXPECT_EQ(many.problems, one.problems);
  EXPECT_EQ(many.records, one.records);
  EXPECT_EQ(many.resolution, one.resolution);
  EXPECT_EQ(many.candidates, one.candidates);
  EXPECT_EQ(many.cache_file, one.cache_file);
  EXPECT_EQ(many.image_file, one.image_file);
  EXPECT_EQ(many.includes, one.includes);
  EXPECT_EQ(many.cached, one.cached);
}

TEST(ScanThreads, ManyThreadsLeaveWhatOneLeavesColdAndFromTheCache) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  // A header next to the modules, which their directives reach.
  dir.write("p/rtl/defs.svh", "`define WIDTH 4\n");
  const Outcome cold = scan_once(dir, 1, "one");
  ASSERT_EQ(cold.records.size(), 44u);  // the file that is no text is not indexed
  ASSERT_FALSE(cold.image_file.empty());
  ASSERT_EQ(cold.includes.size(), 40u);
  EXPECT_EQ(cold.includes[0], fmt::format("{} 1 {}", dir.absolute("p/rtl/m00.sv"), dir.absolute("p/rtl/defs.svh")));
  const Outcome warm = scan_once(dir, 1, "one");
  ASSERT_EQ(warm.cached, 44u);
  std::filesystem::remove(dir.absolute("one/" + std::string(tarvex_project::IndexImageName)));
  const Outcome decoded = scan_once(dir, 1, "one");

  for (const std::size_t threads : support::ManyThreads) {
    const std::string cache = fmt::format("many{}", threads);
    expect_same(scan_once(dir, threads, cache), cold, fmt::format("cold on {} threads", threads));
    expect_same(scan_once(dir, threads, cache), warm, fmt::format("warm on {} threads", threads));
    std::filesystem::remove(dir.absolute(cache + "/" + std::string(tarvex_project::IndexImageName)));
    expect_same(scan_once(dir, threads, cache), decoded, fmt::format("decoding on {} threads", threads));
    const std::string ahead = fmt::format("ahead{}", threads);
    expect_same(scan_once(dir, threads, ahead, {.walk_ahead = true}), cold,
                fmt::format("cold, walked ahead, on {} threads", threads));
    expect_same(scan_once(dir, threads, ahead, {.walk_ahead = true}), warm,
                fmt::format("warm, walked ahead, on {} threads", threads));
  }
}

// A window smaller than the project is made up in batches, each handed over largest file first: every file the
// steps read is still read on the pool, and each result goes to its own file's step.
TEST(ScanThreads, FilesReadAheadInBatchesLargestFirstLeaveWhatOneThreadLeaves) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  // Sizes that differ a lot, against the work list's order.
  dir.write("p/rtl/m03.sv", "module m03(input logic d);\n" + std::string(4000, ' ') + "\nendmodule\n");
  dir.write("p/rtl/m07.sv", "module m07(input logic d);\n" + std::string(9000, ' ') + "\nendmodule\n");
  const Outcome cold = scan_once(dir, 1, "one");
  const Outcome warm = scan_once(dir, 1, "one");
  ASSERT_EQ(cold.records.size(), 43u);
  EXPECT_EQ(cold.read_ahead, 0u);
  for (const std::size_t window : {1u, 2u, 5u, 8u}) {
    for (const std::size_t threads : support::ManyThreads) {
      const std::string cache = fmt::format("w{}t{}", window, threads);
      const std::string what = fmt::format("a window of {} on {} threads", window, threads);
      const Outcome many_cold = scan_once(dir, threads, cache, {.window = window});
      expect_same(many_cold, cold, what + ", cold");
      const Outcome many_warm = scan_once(dir, threads, cache, {.window = window});
      expect_same(many_warm, warm, what + ", warm");
      // Every text came from the pool but the first, which its step reads while the pool begins the rest, and the
      // one that is no text.
      EXPECT_EQ(many_cold.read_ahead, 42u) << what;
      EXPECT_EQ(many_warm.read_ahead, 42u) << what;
    }
  }
}

// The pool reads files ahead of their steps; a buffer opened meanwhile must still win over what it read.
TEST(ScanThreads, ABufferOpenedAfterItsFileWasHandedOverWins) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  const std::string opened = "p/rtl/m05.sv";  // a few steps after the third file, within what is read ahead
  for (const char* start : {"cold", "warm"}) {
    SCOPED_TRACE(start);
    const bool warm = std::string(start) == "warm";
    if (warm) {
      scan_once(dir, 1, "warm-one");
      scan_once(dir, 4, "warm-many");
    }
    const Outcome one = scan_once(dir, 1, warm ? "warm-one" : "cold-one", {.open_after = 3, .opened = opened});
    const Outcome many = scan_once(dir, 4, warm ? "warm-many" : "cold-many", {.open_after = 3, .opened = opened});
    expect_same(many, one, "a buffer opened mid-scan");
    EXPECT_NE(std::ranges::find(one.events, fmt::format("2 3 {}", dir.absolute(opened))), one.events.end());
    EXPECT_TRUE(std::ranges::any_of(
        one.records, [](const std::string& record) { return record.find("unsaved") != std::string::npos; }));
  }
}

// A file in hand whose cache record changes before its step is analysed from the disk, as one thread analyses it:
// the pool lets go of the text of a file whose record it found current.
TEST(ScanThreads, AFileWhoseRecordChangedAfterItWasHandedOverIsReadAgain) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  const Between between{.recorded_after = 3, .recorded = "p/rtl/m30.sv"};
  scan_once(dir, 1, "one");
  scan_once(dir, 4, "many");
  const Outcome one = scan_once(dir, 1, "one", between);
  const Outcome many = scan_once(dir, 4, "many", between);
  expect_same(many, one, "a record changed mid-scan");
  EXPECT_EQ(one.cached, 42u);
  EXPECT_GT(many.read_ahead, 30u);
  EXPECT_TRUE(std::ranges::any_of(one.records, [](const std::string& record) {
    return record.find("m30") != std::string::npos && record.find("m29") != std::string::npos;
  }));
}

// What a start reads ahead after its walk: every file with a cached record, up to a few windows, and a window of the
// others, each read as a step would take it; nothing once taken or forgotten.
TEST(ScanThreads, FilesReadAheadAfterTheWalkAreTheCachedOnesAndAWindowOfTheRest) {
  support::TempDir dir;
  std::vector<discover::Found> found;
  std::map<base::Path, std::uint64_t> hashes;
  for (int n = 0; n < 8; ++n) {
    const std::string name = fmt::format("p/f{}.sv", n);
    const std::string text = fmt::format("module f{}; endmodule\n", n);
    dir.write(name, text);
    found.push_back({.size = text.size(), .path = base::Path(dir.absolute(name))});
    // The even files have a current record, f1 a stale one, the other odd ones none.
    if (n % 2 == 0) hashes.emplace(found.back().path, base::fnv1a(text));
    if (n == 1) hashes.emplace(found.back().path, base::fnv1a(text) + 1);
  }
  const auto handed = [&](FilesInHand in_hand) {
    std::vector<std::string> files;
    for (auto& [path, task] : in_hand) {
      const std::optional<ReadAhead> read = task.take();
      files.push_back(fmt::format("{} {}", path.file_name().value_or(""),
                                  !read         ? "unread"
                                  : read->facts ? "analysed"
                                  : read->text  ? "text"
                                                : "cached"));
    }
    return files;
  };
  base::Pool pool(3);
  {
    FilesAhead ahead(pool, 2);
    ahead.walked(found);
    ahead.cached(hashes);
    // f1's stale record does not count against the window: f3 and f5 fill it.
    EXPECT_EQ(handed(ahead.take()),
              (std::vector<std::string>{"f0.sv cached", "f1.sv analysed", "f2.sv cached", "f3.sv analysed",
                                        "f4.sv cached", "f5.sv analysed", "f6.sv cached"}));
    EXPECT_TRUE(ahead.take().empty());
  }
  for (const bool forgotten : {false, true}) {
    FilesAhead ahead(pool, 2);
    ahead.cached(hashes);
    if (forgotten) ahead.forget();
    ahead.walked(found);
    EXPECT_EQ(ahead.take().size(), forgotten ? 0u : 7u) << forgotten;
  }
}

// Each publication resolves the files it brings in, and again those indexed before that read a name they declare:
// the first file in path order instantiates the last and imports the package.
TEST(ScanThreads, PublishingPartWayResolvesAsOneThreadDoes) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  dir.write("p/a_top.sv", "module a_top;\n  import pkg::*;\n  byte_t b;\n  m39 u(.d(b));\nendmodule\n");
  const Outcome whole = scan_once(dir, 1, "whole");
  const Outcome one = scan_once(dir, 1, "one", {.publish_every = 5});
  ASSERT_EQ(one.records.size(), 44u);
  // Publishing changes the steps, not the index they leave.
  EXPECT_EQ(one.records, whole.records);
  EXPECT_EQ(one.resolution, whole.resolution);
  EXPECT_EQ(one.candidates, whole.candidates);
  for (const std::size_t threads : support::ManyThreads) {
    expect_same(scan_once(dir, threads, fmt::format("many{}", threads), {.publish_every = 5}), one,
                fmt::format("publishing on {} threads", threads));
  }
}

// A whole scan's image is written on a worker after the scan has ended. While the only worker is held busy the write
// cannot begin there: the next scan, which reads and writes the cache's files, and the end of the workspace each write
// it themselves, and it is the image one thread writes at once. The busy worker waits for the image to be in place,
// for at most ten seconds.
TEST(ScanThreads, AnImageWrittenBehindIsInPlaceForTheNextScanAndTheEnd) {
  support::TempDir dir;
  support::write_threaded_project(dir, "p");
  const std::string written = scan_once(dir, 1, "one").image_file;
  ASSERT_FALSE(written.empty());
  const auto ignore = [](const IndexEvent&) {};
  for (const bool next_scan : {true, false}) {
    SCOPED_TRACE(next_scan ? "the next scan" : "the end");
    const std::string cache = next_scan ? "scan" : "end";
    const std::filesystem::path image = dir.absolute(cache + "/" + std::string(tarvex_project::IndexImageName));
    {
      std::latch begun(1);
      Workspace workspace;
      workspace.roots = {base::Path(dir.absolute("p"))};
      workspace.settings.scope_is_workspace = true;
      workspace.settings.cache_path = base::Path(dir.absolute(cache));
      workspace.scan_threads = 2;
      base::Pool::Task<bool> busy = workspace.scan_pool().submit([&] {
        begun.count_down();
        for (int waited = 0; waited < 10'000 && !std::filesystem::exists(image); ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
      });
      begun.wait();
      Scan scan = begin_scan(workspace, ignore);
      while (scan_step(workspace, scan, ignore)) {
      }
      finish_scan(workspace, std::move(scan));
      EXPECT_FALSE(std::filesystem::exists(image)) << "the scan ends before its image is written";
      if (next_scan) {
        const Scan next = begin_scan(workspace, ignore);
        EXPECT_TRUE(dir.read(cache + "/" + std::string(tarvex_project::IndexImageName)) == written)
            << "in place when the next scan begins";
      }
    }
    EXPECT_TRUE(dir.read(cache + "/" + std::string(tarvex_project::IndexImageName)) == written)
        << "in place when the workspace has ended";
  }
}

}  // namespace
}  // namespace tarvex_server::state
