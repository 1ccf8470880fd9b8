#include "tarvex_core/cache.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "base/version.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

const CacheEntry Entry{
    .content_hash = 0xabc,
    .settings = {.line_length = 100, .indent = 2, .style = "auto", .port_lists = "fit", .uvm_utils_indent = false},
};
const std::string Line = "0000000000000abc\t100\t2\tfalse\tauto\tauto\tauto\tauto\tfit\tauto\tauto\tauto\t" +
                         std::string(base::version()) + "\ta.sv\n";

TEST(Cache, SavesWhatItCanReadBackAndStillExists) {
  const support::TempDir dir{{"a.sv", ""}, {"tab\t.sv", ""}, {"\xFF.sv", ""}};
  Cache cache = *Cache::load("deep/down");
  for (const char* file : {"a.sv", "gone.sv", "tab\t.sv", "\xFF.sv"}) cache.record(file, Entry);
  cache.save();
  EXPECT_EQ(dir.read("deep/down/cache"), Line);
  EXPECT_EQ(dir.read("deep/down/.gitignore"), "*\n");

  dir.write("deep/down/.gitignore", "mine");
  // The line of a file that is gone is dropped by the next save.
  std::string gone = Line;
  dir.write("deep/down/cache", Line + gone.replace(gone.rfind("a.sv"), 4, "gone.sv"));
  cache = *Cache::load("deep/down");
  EXPECT_TRUE(cache.vouches_for("a.sv", Entry));
  EXPECT_FALSE(cache.vouches_for("a.sv", {.content_hash = 0xabd, .settings = Entry.settings}));
  cache.save();
  EXPECT_EQ(dir.read("deep/down/cache") + dir.read("deep/down/.gitignore"), Line + "mine");
}

TEST(Cache, DropsADamagedLineAndKeepsTheRest) {
  const support::TempDir dir{{"a.sv", ""}};
  const std::pair<std::size_t, const char*> damages[] = {
      {0, "10000000000000abc"},
      {1, ""},
      {2, "-2"},
      {3, "no"},
      {4, "other"},
      {8, "wrap"},
      {11, "9"},
      {11, "+1"},
      {12, "0.0.0"},
      {13, "a.sv\t\n"},
  };
  // Of two lines for one file, the later counts.
  dir.write(".tarvex_cache/cache", std::string(Line).replace(0, 16, "0000000000000def") + Line);
  EXPECT_TRUE(Cache::load({})->vouches_for("a.sv", Entry));
  for (const auto& [field, damage] : damages) {
    std::vector<std::string_view> fields = base::split(Line, '\t');
    fields[0] = "def";
    fields[field] = damage;
    dir.write(".tarvex_cache/cache", Line + base::join(fields, "\t"));
    EXPECT_TRUE(Cache::load({})->vouches_for("a.sv", Entry)) << field << ": " << damage;
  }
}

TEST(Cache, IsNotUsedThroughALink) {
  const support::TempDir dir{{"elsewhere/cache", "precious"}};
  dir.link(".tarvex_cache", "elsewhere");
  dir.link("named/cache", "../elsewhere/cache");
  EXPECT_FALSE(Cache::load({}));
  EXPECT_FALSE(Cache::load("named"));
  EXPECT_TRUE(Cache::load(".tarvex_cache"));
}

}  // namespace
}  // namespace tarvex_core
