#include "base/path.hpp"

#include <compare>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

using enum Flavor;

TEST(Path, NormalizesWithoutTheDisk) {
  const std::tuple<Flavor, const char*, const char*> cases[] = {
      {Posix, "./a//b/../c/", "a/c"},
      {Posix, "a/../../b", "../b"},
      {Posix, "../../b", "../../b"},
      {Posix, "/../a", "/a"},
      {Posix, "a/..", "."},
      {Posix, "//", "/"},
      {Posix, R"(a\..\b)", R"(a\..\b)"},
      {Windows, R"(C:/p/./rtl\..\a.sv)", R"(C:\p\a.sv)"},
      {Windows, R"(C:..\a)", R"(C:..\a)"},
      {Windows, R"(//host/share\..\a)", R"(\\host\share\a)"},
      {Windows, R"(\\?\C:\..\a)", R"(\\?\C:\a)"},
      {Windows, R"(\\?\UNC\host\share\..\a)", R"(\\?\UNC\host\share\a)"},
  };
  for (const auto& [flavor, path, normalized] : cases) EXPECT_EQ(Path(path, flavor).normalize().bytes(), normalized);
}

TEST(Path, JoinsWithoutTidying) {
  const std::tuple<Flavor, const char*, const char*, const char*> cases[] = {
      {Posix, ".", "a.sv", "./a.sv"},
      {Posix, "rtl/", "a.sv", "rtl/a.sv"},
      {Posix, "", "a.sv", "a.sv"},
      {Posix, "rtl", "/a.sv", "/a.sv"},
      {Windows, "C:", "a.sv", "C:a.sv"},
      {Windows, "C:/p", "a.sv", R"(C:/p\a.sv)"},
      {Windows, R"(C:\p)", R"(\a.sv)", R"(C:\a.sv)"},
      {Windows, R"(C:\p)", "D:a.sv", "D:a.sv"},
  };
  for (const auto& [flavor, directory, tail, joined] : cases) {
    EXPECT_EQ(Path(directory, flavor).join(tail).bytes(), joined);
  }
}

TEST(Path, ComparesAndHashesByComponents) {
  const std::pair<Path, Path> equal[] = {
      {"a//b/", "a/./b"},    {{R"(\\host\share)", Windows}, {"//host/share/", Windows}}, {"/p/q/a//b/", "/p/q/a/./b"},
      {"/p/q/b", "/p/q/b/"}, {{R"(c:\d\a\b)", Windows}, {"c:/d/a/./b", Windows}},
  };
  for (const auto& [left, right] : equal) {
    EXPECT_TRUE(left == right) << left.bytes();
    EXPECT_EQ(left.hash(), right.hash()) << left.bytes();
  }
  EXPECT_TRUE(Path("c:/a", Windows) != Path("C:/a", Windows));

  const Path sorted[] = {"", "/z", "./z", "../z", "Z.sv", "a", "a/b.sv", "a.sv", "é.sv"};
  for (std::size_t i = 1; i < std::size(sorted); ++i) EXPECT_TRUE(sorted[i - 1] < sorted[i]) << sorted[i].bytes();

  // Paths that share leading bytes still sort by components: a separator sorts below every name byte.
  const std::pair<Path, Path> ordered[] = {
      {"/w/p/b/c.sv", "/w/p/b-c.sv"},
      {"/w/p/ab", "/w/p/b"},
      {"/w/p/.a", "/w/p/a"},
      // Where they part, a piece that is no name is read as a component.
      {"/w/p/a", "/w/p/./b"},
      {"/w/p/../z", "/w/p/a"},
      {"/w/p/a", "/w/p//b"},
      {"/w/p/a/b.sv", "/w/p/a.sv"},
      {{"c:/d/x\\a", Windows}, {"c:/d/x/b", Windows}},
      {{"//host/a/x", Windows}, {"//host/b/x", Windows}},
      {{R"(\\host\share\a\z)", Windows}, {"//host/share/a-z", Windows}},
      {{"c:/d/a/z", Windows}, {"c:/d/a-z", Windows}},
  };
  for (const auto& [left, right] : ordered) {
    EXPECT_TRUE(left < right) << left.bytes() << " " << right.bytes();
    EXPECT_FALSE(right < left) << left.bytes() << " " << right.bytes();
  }
}

// Most comparisons are settled by the bytes where two paths part, and hashes skip the components; whatever the
// pieces, the order is that of the components, and equal paths hash alike.
TEST(Path, OrderIsThatOfTheComponentsWhereverPathsPart) {
  const auto by_components = [](const Path& left, const Path& right) {
    const auto key = [](const Path& path) {
      std::vector<std::pair<PathComponent::Kind, std::string_view>> key;
      for (const PathComponent& component : path.components()) {
        key.emplace_back(component.kind, component.kind == PathComponent::Kind::Name ? component.text : "");
      }
      return key;
    };
    return std::weak_ordering(key(left) <=> key(right));
  };
  std::vector<Path> paths;
  const std::string_view pieces[] = {"", ".", "..", "a", "ab", ".a", "a."};
  for (const std::string_view first : pieces) {
    for (const std::string_view second : pieces) {
      for (const std::string_view third : {std::string_view("a"), std::string_view("/"), std::string_view("")}) {
        const std::string inner =
            std::string(first) + "/" + std::string(second) + (third.empty() ? "" : "/") + std::string(third);
        for (const std::string_view root : {"", "/"}) paths.emplace_back(std::string(root) + inner);
        paths.emplace_back(std::string(first) + std::string(second));
      }
    }
  }
  for (const Path& left : paths) {
    for (const Path& right : paths) {
      ASSERT_EQ(left <=> right, by_components(left, right)) << left.bytes() << " " << right.bytes();
      if (left == right) {
        ASSERT_EQ(left.hash(), right.hash()) << left.bytes() << " " << right.bytes();
      }
    }
  }
}

// Whatever the pieces, a path's file name is its last component when that is a name, and its parent is spelt as
// the path is up to the end of the component before the last.
TEST(Path, ItsFileNameAndParentFollowFromItsComponents) {
  const std::string_view pieces[] = {"", ".", "..", "a", ".a", "a."};
  std::vector<std::string> spellings;
  for (const std::string_view first : pieces) {
    for (const std::string_view second : pieces) {
      for (const std::string_view root : {"", "/", "//", "C:", R"(\\h\s\)"}) {
        const std::string start = std::string(root) + std::string(first);
        spellings.push_back(start + "\\" + std::string(second));
        for (const std::string_view third : pieces) {
          spellings.push_back(start + "/" + std::string(second) + "/" + std::string(third));
        }
      }
    }
  }
  for (const std::string& spelling : spellings) {
    for (const Flavor flavor : {Posix, Windows}) {
      const Path path(spelling, flavor);
      const std::vector<PathComponent> components = path.components();
      const bool named = !components.empty() && components.back().kind == PathComponent::Kind::Name;
      ASSERT_EQ(path.file_name(), named ? std::optional(components.back().text) : std::nullopt) << spelling;
      const std::optional<Path> parent = path.parent();
      if (components.empty() || components.back().kind <= PathComponent::Kind::Root) {
        ASSERT_FALSE(parent) << spelling;
      } else {
        const std::string_view before =
            components.size() > 1 ? std::string_view(path.bytes().data(), components[components.size() - 2].text.end())
                                  : std::string_view();
        ASSERT_TRUE(parent) << spelling;
        ASSERT_EQ(parent->bytes(), before) << spelling;
      }
    }
  }
}

TEST(Path, KnowsItsParts) {
  EXPECT_EQ(Path("rtl/a.tb.sv/").extension(), "sv");
  EXPECT_EQ(Path("rtl.d/.sv").extension(), std::nullopt);
  EXPECT_EQ(Path("a/..").file_name(), std::nullopt);

  EXPECT_EQ(Path("a//b/./c/").parent()->bytes(), "a//b");
  EXPECT_EQ(Path("/a").parent()->bytes(), "/");
  EXPECT_EQ(Path("a.sv").parent()->bytes(), "");
  EXPECT_FALSE(Path("/").parent());
  EXPECT_FALSE(Path(R"(\\host\share)", Windows).parent());

  EXPECT_EQ(Path("/p//rtl/a/b.sv").strip_prefix("/p/rtl/")->bytes(), "a/b.sv");
  EXPECT_FALSE(Path("/p/rtl2").starts_with("/p/rtl"));

  EXPECT_TRUE(Path(R"(\\host\share)", Windows).is_absolute());
  EXPECT_FALSE(Path(R"(\a)", Windows).is_absolute());
  EXPECT_FALSE(Path("C:a", Windows).is_absolute());
}

// A generated netlist's include path, or a name typed by mistake, may run to a great many components; each routine
// reads such a path a bounded number of times.
TEST(Path, HandlesPathsOfVeryManyComponents) {
  std::string deep = "/p";
  for (int i = 0; i < 100'000; ++i) deep += "/a";
  const Path path(deep + "/x.sv");
  const Path other(deep + "/y.sv");

  EXPECT_EQ(path.components().size(), 100'003u);
  EXPECT_EQ(path.parent()->bytes(), deep);
  EXPECT_EQ(path.normalize(), path);
  EXPECT_EQ(Path(deep + "/../x.sv").normalize().bytes(), deep.substr(0, deep.size() - 2) + "/x.sv");
  EXPECT_EQ(Path("/p").join(path.strip_prefix(Path("/p/a"))->bytes()).bytes(), "/p/" + deep.substr(5) + "/x.sv");
  EXPECT_LT(path, other);
  EXPECT_NE(path.hash(), other.hash());

  std::size_t climbed = 0;
  for (std::optional<Path> at = path.parent(); at && climbed < 1000; at = at->parent()) ++climbed;
  EXPECT_EQ(climbed, 1000u);
}

TEST(Path, IsCutToWhatTheSystemCanName) {
  std::string deep = "/p";
  while (deep.size() < 5000) deep += "/abc";
  const Path path(deep, Posix);
  EXPECT_FALSE(fits_system(deep, Posix));
  EXPECT_TRUE(fits_system(deep.substr(0, 4095), Posix));
  EXPECT_FALSE(fits_system(deep.substr(0, 4096), Posix));

  const std::optional<Path> nameable = path.nameable();
  ASSERT_TRUE(nameable);
  EXPECT_TRUE(fits_system(nameable->bytes(), Posix));
  EXPECT_TRUE(path.starts_with(*nameable));
  // The deepest such parent: one component more no longer fits.
  EXPECT_FALSE(fits_system(nameable->bytes() + "/abc", Posix));
  EXPECT_EQ(Path("/a/b", Posix).nameable(), Path("/a/b", Posix));
  EXPECT_EQ(Path("/" + std::string(5000, 'a'), Posix).nameable(), Path("/", Posix));
  EXPECT_FALSE(Path(std::string(5000, 'a'), Posix).nameable());

  // Windows counts UTF-16 units: a three-byte character is one, a four-byte one two.
  EXPECT_TRUE(fits_system("C:\\" + std::string(32763, 'a'), Windows));
  EXPECT_FALSE(fits_system("C:\\" + std::string(32764, 'a'), Windows));
  const auto repeated = [](std::string_view piece, int count) {
    std::string text = "C:";
    for (int i = 0; i < count; ++i) text += piece;
    return text;
  };
  EXPECT_TRUE(fits_system(repeated("\xE2\x82\xAC", 32764), Windows));
  EXPECT_FALSE(fits_system(repeated("\xF0\x9F\x98\x80", 16383), Windows));
  // Each `\€` is two units, so 16,383 of them come to 32,768 with the drive.
  const std::string wide = repeated("\\\xE2\x82\xAC", 16383);
  ASSERT_FALSE(fits_system(wide, Windows));
  const std::optional<Path> cut = Path(wide, Windows).nameable();
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->bytes(), wide.substr(0, wide.size() - 4));
  EXPECT_TRUE(fits_system(cut->bytes(), Windows));
}

}  // namespace
}  // namespace base
