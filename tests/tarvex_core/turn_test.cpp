#include "tarvex_core/turn.hpp"

#include <filesystem>

#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

// A program that has waited for a writer to the end of its patience meets that writer's other locks held at once,
// and still waits for another writer.
TEST(Turn, EachWriterIsWaitedForOnce) {
  const support::TempDir dir({{"a/x.sv", ""}, {"b/y.sv", ""}, {"c/z.sv", ""}});
  const std::vector<base::Path> directories = {base::Path(dir.absolute("b")), base::Path(dir.absolute("a"))};
  Waits writers(std::chrono::milliseconds(0));
  const Turn first = *take_writers_turn(directories, writers);
  const base::Path third(dir.absolute("c"));
  const Turn second = *take_writers_turn(std::span(&third, 1), writers);

  int waits = 0;
  int pauses = 0;
  Waits reader(std::chrono::hours(1), [&](std::chrono::milliseconds) { return ++pauses < 3; });
  const auto held = [&](const std::string& name) {
    return reader.take(base::Path(dir.absolute(name)), false, [&] { ++waits; })->state == base::os::LockState::Held;
  };
  EXPECT_TRUE(held("a"));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(pauses, 3);
  EXPECT_TRUE(held("b"));
  EXPECT_TRUE(held("a"));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(pauses, 3);
  pauses = 0;
  EXPECT_TRUE(held("c"));
  EXPECT_EQ(waits, 2);
}

// Whatever stands at the lock's name, every writer refuses, and says what stands there.
TEST(Turn, ALockNameThatIsNoFileIsRefusedByName) {
  const support::TempDir dir({{"rtl/top.sv", ""}, {"tb/t.sv", ""}, {"elsewhere", ""}});
  std::filesystem::create_directory(dir.absolute("rtl/.tarvex-write.lock"));
  std::filesystem::create_symlink(dir.absolute("elsewhere"), dir.absolute("tb/.tarvex-write.lock"));
  Waits waits;
  for (const std::string folder : {"rtl", "tb"}) {
    const base::Path directory(dir.absolute(folder));
    const std::string lock = dir.absolute(folder + "/.tarvex-write.lock");
    const std::string what = folder == "rtl" ? "a directory" : "a symbolic link";
    EXPECT_EQ(take_writers_turn(std::span(&directory, 1), waits).error(),
              "cannot lock " + directory.display() + " for the write: " + lock + " is " + what);
  }
}

}  // namespace
}  // namespace tarvex_core
