#include "tarvex_core/walk.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

using base::Path;
using testing::ElementsAre;

TEST(Patterns, AnExcludePatternMatchesTheEndOfAPath) {
  const std::tuple<const char*, Path, bool> cases[] = {
      {"./build/", "p/build", true},
      {"build", "p/build/a.sv", false},
      {"build", "p/build2", false},
      {"*_tb.sv", "_tb.sv", true},
      {"*_tb.sv", "p/x_tb.svh", false},
      {"a**b*b", "abb", true},
      {"ab*bc", "abc", false},
      {"a?", "ab", false},
      {"gen/*.sv", {R"(C:\p\gen\a.sv)", base::Flavor::Windows}, true},
      {"gen/*.sv", "p/gen/sub/a.sv", false},
      {"gen/*.sv", "p/regen/a.sv", false},
      {"*/gen", "./gen", false},
      {"*/gen", "/gen", false},
      {"/", "a", false},
  };
  for (const auto& [pattern, path, matches] : cases) {
    EXPECT_EQ(matches_pattern(path, pattern), matches) << pattern << " on " << path.bytes();
  }
}

TEST(Patterns, TheLastRuleOfTheDeepestIgnoreFileDecides) {
  const IgnoreFile files[] = {parse_ignore("*.v \r\n!keep.v\n/out/\ntb/old*\n#c\n**/gen\n!\n", 0),
                              parse_ignore("!b.v\n/here", 1)};
  const std::pair<const char*, bool> cases[] = {
      {"x/a.v", true},   {"x/keep.v", false},  {"x/b.v", false},        {"out/", true},      {"out", false},
      {"x/out/", false}, {"tb/old1.sv", true}, {"x/tb/old1.sv", false}, {"#c", false},       {"x/gen/", true},
      {"gen/", false},   {"x/y/gen/", false},  {"x/here", true},        {"x/y/here", false},
  };
  for (const auto& [entry, ignored] : cases) {
    const std::vector<std::string_view> pieces = base::split_words(entry, "/");
    const std::vector<std::string> names(pieces.begin(), pieces.end());
    const auto in_force = std::span(files).first(names[0] == "x" ? 2 : 1);
    EXPECT_EQ(is_ignored(in_force, names, std::string_view(entry).ends_with('/')), ignored) << entry;
  }
}

class Walk : public testing::Test {
 protected:
  Walk() {
    dir.link("p/b/loop", "..");
    dir.link("p/broken.sv", "nowhere");
    dir.link("p/broken.txt", "nowhere");
    dir.link("p/far", "../outside");
    mkfifo("p/pipe.sv", 0666);
  }

  // The files and warnings, in order.
  std::vector<std::string> run(ResumableWalk walk, std::size_t budget = 1000) {
    std::vector<std::string> seen;
    while (!walk.done()) {
      const std::size_t units = walk.step(
          budget, tracker, [&](const WalkedFile& file) { seen.push_back(file.path.bytes()); },
          [&](const WalkWarning& warning) { seen.push_back(warning.to_string()); });
      EXPECT_LE(units, std::max<std::size_t>(budget, 1));
    }
    return seen;
  }

  const support::TempDir dir{
      {".gitignore", "*"},
      {"outside/o.vh", ""},
      {"p/.gitignore", "*.v\n/b/c/gen/"},
      {"p/.hidden/h.svh", ""},
      {"p/Z.sv", ""},
      {"p/b.sv", ""},
      {"p/b/.gitignore", "!keep.v"},
      {"p/b/c/gen/g.sv", ""},
      {"p/b/c/keep.v", ""},
      {"p/b/c/x.v", ""},
      {"p/b/c/deep/d.sv", ""},
      {"p/build/a.sv", ""},
      {"p/keep.v", ""},
      {"p/notes.txt", ""},
  };
  const WalkOptions options{.excludes = {"build", "p"}};
  DirectoryTracker tracker;
};

TEST_F(Walk, FindsTheSameAtAnyBudget) {
  for (const std::size_t budget : {0, 1, 3, 1000}) {
    tracker = {};
    EXPECT_THAT(run({"p", options}, budget), ElementsAre("p/.hidden/h.svh", "p/Z.sv", "p/b/c/deep/d.sv", "p/b/c/keep.v",
                                                         "p/b.sv", "p/broken.sv: broken symbolic link", "p/far/o.vh"));
    EXPECT_FALSE(tracker.respelled());
  }
  EXPECT_THAT(run({"outside", options}), ElementsAre());
  EXPECT_TRUE(tracker.respelled());
  EXPECT_THAT(run({"p/notes.txt", options}), ElementsAre("p/notes.txt"));
}

// A walk that wants no sizes takes the kinds from the listings, and must still tell a link, a broken one, a pipe and an
// ignored directory from the files it reports.
TEST_F(Walk, FindsTheSameWithoutLookingAtEachFile) {
  dir.write("p/b/c/deep/d.sv", "module d; endmodule\n");
  dir.write("p/Z.sv", "module z;");
  dir.write("p/b.sv", "m");
  dir.link("p/again.sv", "b/c/deep/d.sv");
  const auto walked = [&](WalkOptions own) {
    tracker = {};
    std::vector<std::pair<std::string, std::optional<std::uint64_t>>> seen;
    ResumableWalk("p", std::move(own))
        .finish(
            tracker, [&](const WalkedFile& file) { seen.emplace_back(file.path.bytes(), file.size); },
            [&](const WalkWarning& warning) { seen.emplace_back(warning.to_string(), std::nullopt); });
    return seen;
  };
  for (const bool follow_links : {true, false}) {
    WalkOptions sized = options;
    sized.follow_links = follow_links;
    WalkOptions unsized = sized;
    unsized.sizes = false;
    const auto with_sizes = walked(sized);
    const auto without = walked(unsized);
    ASSERT_EQ(with_sizes.size(), without.size());
    for (std::size_t at = 0; at < without.size(); ++at) {
      EXPECT_EQ(without[at].first, with_sizes[at].first);
      EXPECT_EQ(without[at].second, std::nullopt) << without[at].first;
    }
    const auto deep = std::ranges::find(with_sizes, "p/b/c/deep/d.sv", [](const auto& seen) { return seen.first; });
    ASSERT_NE(deep, with_sizes.end());
    EXPECT_EQ(deep->second, 20u);
    // Each size is the one of the file the name leads to, whether the walk read it from the listing or looked.
    for (const auto& [seen, size] : with_sizes) {
      if (const auto found = base::os::metadata(Path(seen))) {
        EXPECT_EQ(size, found->size) << seen;
      }
    }
  }
  EXPECT_THAT(
      walked({.excludes = options.excludes, .sizes = false}),
      ElementsAre(std::pair("p/.hidden/h.svh", std::nullopt), std::pair("p/Z.sv", std::nullopt),
                  std::pair("p/again.sv", std::nullopt), std::pair("p/b/c/deep/d.sv", std::nullopt),
                  std::pair("p/b/c/keep.v", std::nullopt), std::pair("p/b.sv", std::nullopt),
                  std::pair("p/broken.sv: broken symbolic link", std::nullopt), std::pair("p/far/o.vh", std::nullopt)));
}

// What tells a caller whether one walk may have reported a file twice.
TEST_F(Walk, TellsWhetherItReachedAFileThroughALink) {
  const auto walked = [&] {
    tracker = {};
    ResumableWalk walk("p", options);
    walk.finish(tracker, [](const WalkedFile&) {}, [](const WalkWarning&) {});
    return walk.reached_a_linked_file();
  };
  // `p/far` leads to a directory, and `p/broken.sv` nowhere.
  EXPECT_FALSE(walked());
  dir.link("p/again.sv", "b.sv");
  EXPECT_TRUE(walked());
}

// The canonical path a walk gives from its directories is the one the file system gives, under every spelling of the
// root; a file reached through a link to it is left to be resolved on its own, and a hard link is a file of its own.
TEST_F(Walk, GivesTheCanonicalPathOfEveryFileThatIsNoLink) {
  dir.link("p/again.sv", "b.sv");
  dir.link("p/b/c/up.sv", "../../Z.sv");
  dir.link("lp", "p");
  ASSERT_EQ(::link("p/b.sv", "p/b/hard.sv"), 0);
  const std::string roots[] = {"p", "p/", "./p", "p/.", "lp", "lp/b/..", dir.absolute("p")};
  for (const std::string& root : roots) {
    tracker = {};
    std::vector<std::string> linked;
    std::size_t resolved = 0;
    ResumableWalk(Path(root), {.excludes = options.excludes, .identities = true})
        .finish(
            tracker,
            [&](const WalkedFile& file) {
              if (!file.canonical) {
                linked.push_back(file.path.file_name().value_or("").data());
                return;
              }
              ++resolved;
              EXPECT_EQ(*file.canonical, base::os::identity(file.path)) << root << ": " << file.path.bytes();
            },
            [](const WalkWarning&) {});
    EXPECT_THAT(linked, ElementsAre("again.sv", "up.sv")) << root;
    EXPECT_EQ(resolved, 7u) << root;
  }
  std::vector<std::optional<Path>> unasked;
  ResumableWalk("p", options)
      .finish(tracker, [&](const WalkedFile& file) { unasked.push_back(file.canonical); }, [](const WalkWarning&) {});
  EXPECT_THAT(unasked, testing::Each(std::nullopt));
  std::optional<Path> root_file = Path("unset");
  ResumableWalk("p/b.sv", {.identities = true})
      .finish(tracker, [&](const WalkedFile& file) { root_file = file.canonical; }, [](const WalkWarning&) {});
  EXPECT_EQ(root_file, std::nullopt);
}

TEST_F(Walk, APartOfAWalkObeysTheIgnoreFilesAboveIt) {
  EXPECT_EQ(ResumableWalk::below("p", "p/../outside", options).error(), "p/../outside is not below p");
  EXPECT_EQ(ResumableWalk::below("p", "outside", options).error(), "outside is not below p");
  EXPECT_THAT(run(*ResumableWalk::below("p", "p/b/c/gen", options)), ElementsAre());
  EXPECT_THAT(run(*ResumableWalk::below("p", "p/build", options)), ElementsAre());
  EXPECT_THAT(run(*ResumableWalk::below("p", "p/b/c", {.descend = false})), ElementsAre("p/b/c/keep.v"));
  EXPECT_THAT(run({"p", options}),
              ElementsAre("p/.hidden/h.svh", "p/Z.sv", "p/b.sv", "p/broken.sv: broken symbolic link", "p/far/o.vh"));
}

}  // namespace
}  // namespace tarvex_core

namespace tarvex_core {
namespace {

TEST_F(Walk, LinksBelowTheRootCanBePassedOver) {
  WalkOptions own = options;
  own.follow_links = false;
  // Neither the linked directory nor the broken link; the real files stay.
  EXPECT_THAT(run({"p", own}), ElementsAre("p/.hidden/h.svh", "p/Z.sv", "p/b/c/deep/d.sv", "p/b/c/keep.v", "p/b.sv"));
}

}  // namespace
}  // namespace tarvex_core

namespace tarvex_core {
namespace {

// A link back up the tree would walk everything above the root, siblings and all. Links elsewhere are followed.
TEST(WalkLinks, ALinkToADirectoryAboveOrToARootIsNotFollowed) {
  const support::TempDir dir{
      {"ws/a.sv", ""},     {"ws/sub/b.sv", ""},   {"other/o.sv", ""}, {"sibling/s.sv", ""},
      {"top/r1/r.sv", ""}, {"top/beside.sv", ""}, {"r2/t.sv", ""},
  };
  dir.link("ws/sub/up", "../..");
  dir.link("ws/slash", "/");
  dir.link("ws/far", "../other");
  dir.link("ws/sub/self", ".");
  dir.link("r2/x", "../top");
  const auto walked = [](DirectoryTracker& tracker, const char* root) {
    std::vector<std::string> seen;
    ResumableWalk(root, {}).finish(
        tracker, [&](const WalkedFile& file) { seen.push_back(file.path.bytes()); },
        [&](const WalkWarning& warning) { seen.push_back(warning.to_string()); });
    return seen;
  };
  DirectoryTracker tracker;
  EXPECT_THAT(walked(tracker, "ws"), ElementsAre("ws/a.sv", "ws/far/o.sv", "ws/sub/b.sv"));
  // Roots of one tracker: `r2/x` holds the root walked before it, and without that root it is an ordinary link.
  EXPECT_THAT(walked(tracker, "top/r1"), ElementsAre("top/r1/r.sv"));
  EXPECT_THAT(walked(tracker, "r2"), ElementsAre("r2/t.sv"));
  DirectoryTracker fresh;
  EXPECT_THAT(walked(fresh, "r2"), ElementsAre("r2/t.sv", "r2/x/beside.sv", "r2/x/r1/r.sv"));
}

}  // namespace
}  // namespace tarvex_core
