#include "tarvex_core/journal.hpp"

#include <filesystem>

#include <gmock/gmock.h>
#include <unistd.h>

#include "tests/support/interrupted_write.hpp"

namespace tarvex_core::journal {
namespace {

using support::Moment;
using testing::ElementsAre;

const std::vector<support::Rewrite> Rename = {
    {"a.sv", "module leaf;\nendmodule\n", "module cell;\nendmodule\n"},
    {"rtl/b.sv", "module b;\n  leaf u ();\nendmodule\n", "module b;\n  cell u ();\nendmodule\n"},
    {"rtl/c.sv", "module c;\n  leaf v ();\nendmodule\n", "module c;\n  cell v ();\nendmodule\n"},
};

std::vector<std::string> all_files(const support::TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.absolute(""))) {
    if (entry.is_regular_file()) found.push_back(std::filesystem::relative(entry.path(), dir.absolute("")).string());
  }
  std::ranges::sort(found);
  return found;
}

std::vector<std::string> texts(const support::TempDir& dir, bool after) {
  std::vector<std::string> found;
  for (const support::Rewrite& rewrite : Rename) found.push_back(dir.read(rewrite.path));
  for (std::size_t i = 0; i < Rename.size(); ++i) {
    const std::string& expected = after ? Rename[i].after : Rename[i].before;
    if (found[i] == expected) found[i] = after ? "new" : "old";
  }
  return found;
}

TEST(Journal, RecoveryEndsAWriteAtEveryMomentWithAllFilesOldOrAllNew) {
  struct Case {
    const char* name;
    Moment moment;
    std::size_t replaced;
    std::size_t restored;
    bool new_texts;
    std::string said;
  };
  const Case cases[] = {
      {"staging", Moment::Staging, 0, 0, false, "undid an interrupted write of 3 files; none had been replaced"},
      {"before the first replacement", Moment::Replacing, 0, 0, true,
       "finished an interrupted write of 3 files, 3 of them replaced now"},
      {"after the second replacement", Moment::Replacing, 2, 0, true,
       "finished an interrupted write of 3 files, 1 of them replaced now"},
      {"after the second exchange", Moment::Exchanged, 2, 0, true,
       "finished an interrupted write of 3 files, 1 of them replaced now"},
      {"putting back the first", Moment::PuttingBack, 2, 0, false,
       "undid an interrupted write of 3 files, 2 of them put back now"},
      {"putting back the second", Moment::PuttingBack, 2, 1, false,
       "undid an interrupted write of 3 files, 1 of them put back now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const support::TempDir dir;
    support::leave_interrupted_write(dir, support::ended_process(), Rename, c.moment, c.replaced, c.restored);
    const std::vector<base::Path> roots = {base::Path(dir.absolute(""))};
    EXPECT_THAT(recover(roots), ElementsAre(c.said));
    const std::string state = c.new_texts ? "new" : "old";
    EXPECT_THAT(texts(dir, c.new_texts), ElementsAre(state, state, state));
    EXPECT_THAT(all_files(dir), ElementsAre("a.sv", "rtl/b.sv", "rtl/c.sv"));
    EXPECT_THAT(recover(roots), testing::IsEmpty());
  }
}

TEST(Journal, RecoveryKeepsWhatWasSavedSinceAndNeverEndsHalfAWrite) {
  {
    // Saved after the end of the process: the saved text stays, the rest is finished.
    const support::TempDir dir;
    support::leave_interrupted_write(dir, support::ended_process(), Rename, Moment::Replacing, 1);
    dir.write("rtl/b.sv", "module b; // saved\nendmodule\n");
    EXPECT_THAT(recover(std::vector{base::Path(dir.absolute(""))}),
                ElementsAre("left `rtl/b.sv` as it is: it changed after an interrupted write",
                            "finished an interrupted write of 3 files, 1 of them replaced now"));
    EXPECT_EQ(dir.read("rtl/b.sv"), "module b; // saved\nendmodule\n");
    EXPECT_EQ(dir.read("rtl/c.sv"), Rename[2].after);
    EXPECT_THAT(all_files(dir), ElementsAre("a.sv", "rtl/b.sv", "rtl/c.sv"));
  }
  {
    // A root that holds only part of the write leaves all of it for a program that reads the whole.
    const support::TempDir dir;
    const std::uint32_t process = support::ended_process();
    support::leave_interrupted_write(dir, process, Rename, Moment::Replacing, 1);
    const std::string journal = fmt::format(".tarvex-write.{}.0", process);
    std::filesystem::rename(dir.absolute(journal), dir.absolute("rtl/" + journal));
    const std::vector<std::string> before = all_files(dir);
    EXPECT_THAT(recover(std::vector{base::Path(dir.absolute("rtl"))}),
                ElementsAre("left the interrupted write `" + journal + "` as it is: it also names `" +
                            dir.absolute("a.sv") + "`, outside the roots"));
    EXPECT_EQ(all_files(dir), before);
  }
}

// A writer is alive while it holds the lock beside its journal, whatever runs under the id in the journal's name.
TEST(Journal, AWriteIsWaitedForWhileItsLockIsHeldAndOnlyThen) {
  const support::TempDir dir;
  const base::Path root(dir.absolute(""));
  // A running process has the id, as after a restart that gave it to another program.
  support::leave_interrupted_write(dir, static_cast<std::uint32_t>(getppid()), Rename, Moment::Replacing, 1);
  const std::vector<std::string> before = all_files(dir);
  {
    Waits none(std::chrono::milliseconds(0));
    const Turn held = *take_writers_turn(std::span(&root, 1), none);
    Recovery recovery({root}, none);
    recovery.listed(root, std::vector<std::string>{".tarvex-write.lock", before.front()});
    EXPECT_THAT(recovery.take_said(), ElementsAre(testing::EndsWith("; read it as it is")));
    EXPECT_THAT(all_files(dir), testing::IsSupersetOf(before));
    // The writer before waits as well.
    Waits fresh(std::chrono::milliseconds(0));
    EXPECT_EQ(take_writers_turn(std::span(&root, 1), fresh).error(), "another program is writing in " + root.display());
  }
  EXPECT_THAT(recover(std::vector{root}),
              ElementsAre("finished an interrupted write of 3 files, 2 of them replaced now"));
  EXPECT_THAT(texts(dir, true), ElementsAre("new", "new", "new"));
  EXPECT_THAT(all_files(dir), ElementsAre("a.sv", "rtl/b.sv", "rtl/c.sv"));
}

// A program that reads files below the writer's root, or files it names, finds the journal above them.
TEST(Journal, AJournalIsFoundAboveTheFilesRead) {
  const support::TempDir dir;
  support::leave_interrupted_write(dir, support::ended_process(), Rename, Moment::Replacing, 1);
  // The writer was killed with its turn: its lock file stays.
  dir.write(".tarvex-write.lock", "");
  EXPECT_THAT(recover(std::vector{base::Path(dir.absolute("rtl"))}),
              ElementsAre("finished an interrupted write of 3 files, 2 of them replaced now"));
  EXPECT_THAT(texts(dir, true), ElementsAre("new", "new", "new"));
  // The lock went with the turn the recovery took.
  EXPECT_THAT(all_files(dir), ElementsAre("a.sv", "rtl/b.sv", "rtl/c.sv"));
}

}  // namespace
}  // namespace tarvex_core::journal
