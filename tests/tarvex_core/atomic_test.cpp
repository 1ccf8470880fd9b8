#include "tarvex_core/atomic.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

using testing::ElementsAre;

TEST(Atomic, KeepsTheLinkThePermissionsAndTheOwner) {
  const support::TempDir dir{{"rtl/a.sv", "old"}};
  dir.link("link.sv", "rtl/a.sv");
  // Only root can give the file away; for anyone else the owner is trivially kept.
  ASSERT_TRUE(geteuid() != 0 || chown("rtl/a.sv", 1234, 5678) == 0);
  chmod("rtl/a.sv", 0764);
  const base::os::Metadata before = *base::os::metadata("rtl/a.sv");

  ASSERT_TRUE(write_atomic("link.sv", "new"));
  EXPECT_EQ(dir.read("rtl/a.sv"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink("link.sv"));
  EXPECT_THAT(dir.names("rtl"), ElementsAre("a.sv"));
  const base::os::Metadata after = *base::os::metadata("rtl/a.sv");
  EXPECT_EQ(std::tie(after.permissions, after.owner, after.group), std::tuple(0764, before.owner, before.group));
}

// Renamed over, a FIFO would become a plain file; through a link the same holds for a device.
TEST(Atomic, NoFifoOrDirectoryIsReplaced) {
  const support::TempDir dir{{"directory/inside", ""}};
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  dir.link("link", "fifo");
  for (const char* target : {"fifo", "link", "directory"}) {
    const std::string canonical = dir.absolute(target == std::string_view("link") ? "fifo" : target);
    const base::Result<void> written = write_atomic(target, "new");
    EXPECT_EQ(written ? "written" : written.error(), canonical + " is not a regular file");
  }
  EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
  EXPECT_THAT(dir.names(), ElementsAre("directory", "fifo", "link"));
}

// A program's own file is replaced by name: what stands there goes, whatever it is or leads to, and the new file has
// the permissions asked for, not the old one's.
TEST(Atomic, AReplacementByNameFollowsNoLinkAndKeepsNothingOfTheOld) {
  const support::TempDir dir{{"victim", "safe"}, {"locked", "old"}, {"open", "old"}};
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  dir.link("link", "victim");
  dir.link("dangling", "nowhere/file");
  chmod("locked", 0444);
  chmod("open", 0666);
  const mode_t mask = umask(0);
  umask(mask);
  const auto fill = [](base::os::NewFile& file) { return file.write_and_close("new"); };
  for (const char* name : {"link", "dangling", "fifo", "locked", "open", "made"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(replace_atomic_with(name, 0640, fill));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
    EXPECT_EQ(dir.read(name), "new");
    EXPECT_EQ(base::os::metadata(name)->permissions, 0640 & ~mask);
  }
  EXPECT_EQ(dir.read("victim"), "safe");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));

  // A directory cannot be renamed over, and the temporary file goes with the failure.
  std::filesystem::create_directory("folder");
  EXPECT_EQ(replace_atomic_with("folder", 0640, fill).error(), "Is a directory");
  EXPECT_THAT(dir.names(), ElementsAre("dangling", "fifo", "folder", "link", "locked", "made", "open", "victim"));
}

TEST(Atomic, NothingChangesUntilTheCommit) {
  const support::TempDir dir{{"a.sv", "old"}};
  {
    const auto abandoned = StagedWrite::stage("a.sv", "never");
    auto created = StagedWrite::stage("b.sv", "new");
    EXPECT_FALSE(std::filesystem::exists("b.sv"));
    EXPECT_TRUE(created->commit());
  }
  EXPECT_THAT(dir.names(), ElementsAre("a.sv", "b.sv"));
  EXPECT_EQ(dir.read("a.sv") + dir.read("b.sv"), "oldnew");
  // A new file is as open as any other that the user creates.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(base::os::metadata("b.sv")->permissions, 0666 & ~mask);
}

TEST(Atomic, AFailureLeavesNoTrace) {
  const support::TempDir dir{{"locked.sv", "old"}, {"saved.sv", "saved meanwhile"}, {"folder/a", ""}};
  chmod("locked.sv", 0444);
  EXPECT_EQ(write_atomic("locked.sv", "new").error(), dir.absolute("locked.sv is read-only"));
  Waits waits;
  EXPECT_EQ(rewrite_atomic("saved.sv", "old", "new", waits).error(),
            "changed on disk since it was read; nothing written");
  EXPECT_EQ(write_atomic("nowhere/..", "new").error(), "no file name to write");
  EXPECT_FALSE(write_atomic("folder", "new"));
  EXPECT_THAT(dir.names(), ElementsAre("folder", "locked.sv", "saved.sv"));
  EXPECT_EQ(dir.read("locked.sv") + dir.read("saved.sv"), "oldsaved meanwhile");
}

// A name long enough that a staged name with every field would not fit beside it is still rewritten in place, with
// no staged text left.
TEST(Atomic, ALongNameIsRewrittenInPlace) {
  const std::string name = std::string(200, 'n') + ".sv";
  const support::TempDir dir{{name, "old"}};
  Waits waits;
  const base::Result<Leftovers> written = rewrite_atomic(name, "old", "new", waits);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(dir.read(name), "new");
  EXPECT_THAT(dir.names(), ElementsAre(name));
}

// A file that cannot be read again, as when the process is out of descriptors, is no file that changed.
TEST(Atomic, AFileLooksChangedOnlyWhenItsBytesDiffer) {
  const support::TempDir dir{{"a.sv", "old"}, {"folder/b", ""}};
  const base::os::Metadata looked = *look_and_compare("a.sv", "old");
  EXPECT_TRUE(still_holds("a.sv", looked, "old"));
  dir.write("a.sv", "newer");
  EXPECT_EQ(still_holds("a.sv", looked, "old").error(), "changed on disk since it was read");
  EXPECT_EQ(still_holds("folder", std::nullopt, "old").error(), "cannot be read again (Is a directory)");
  EXPECT_EQ(look_and_compare("gone.sv", "old").error(), "cannot be read again (No such file or directory)");
}

TEST(Atomic, NeverWritesThroughATakenTemporaryName) {
  const support::TempDir dir{{"victim", "safe"}};
  // More names than one write tries, whatever earlier tests of this process have used up.
  for (int counter = 0; counter < 100; ++counter) {
    dir.link(".a.sv." + std::to_string(getpid()) + "." + std::to_string(counter) + ".tarvex-tmp", "victim");
  }
  EXPECT_EQ(write_atomic("a.sv", "new").error(), "no free temp file name beside a.sv after 32 tries");
  EXPECT_TRUE(write_atomic("a.sv", "new") || write_atomic("a.sv", "new") || write_atomic("a.sv", "new"));
  EXPECT_EQ(dir.read("victim") + dir.read("a.sv"), "safenew");
}

// The staged texts that earlier writes left in a folder are settled by the next write there, of any file, which
// names each: one that holds the text its name says it replaced, or the text its name says was staged, is removed,
// and so is one that no journal names and that holds neither but was never the file it was to replace, which still
// stands in its place: a text cut short. One that holds something else is kept, as it may be what another program
// saved. A name of no staged text, and what is no regular file, stay and are not named.
TEST(Atomic, TheNextWriteInAFolderSettlesTheTextsEarlierWritesLeft) {
  const std::string old = "module a;\n";
  const std::string staged = "module a1;\n";
  const std::string hash = fmt::format("{:016x}", base::fnv1a(old));
  const support::TempDir dir{{"a.sv", old}, {"old.sv", old}, {"b.sv", old}};
  const auto number = [&](const std::string& name) {
    struct stat status{};
    EXPECT_EQ(lstat(dir.absolute(name).c_str(), &status), 0);
    return fmt::format("{:016x}", status.st_ino);
  };
  // Of a text no journal names: the two hashes and the file it was to replace.
  const std::string in_place = hash + "-" + fmt::format("{:016x}", base::fnv1a(staged)) + "-";
  const std::string removed = "removed it, the old text an earlier write left";
  const std::string abandoned = "removed it, the new text of an earlier write that ended before its replacement";
  const std::string saved =
      "kept it, which an earlier write left: it holds neither the text its write replaced nor "
      "the one it staged, so it may be what another program saved";
  const std::string journaled =
      "kept it, which an earlier write left: it may be a new text that a journal still "
      "names, or what another program saved";
  struct Left {
    std::string name;
    std::string text;
    std::string said;  // by the write, of the file as `it`; empty when it stays unnamed
  };
  const Left cases[] = {
      {".a.sv.4001.0-" + hash + ".tarvex-tmp", old, removed},
      {".b.sv.4002.0-" + hash + ".tarvex-tmp", old, removed},
      {".a.sv.4003.0-" + in_place + number("a.sv") + ".tarvex-tmp", staged, abandoned},
      {".a.sv.4004.0-" + in_place + number("a.sv") + ".tarvex-tmp", old, removed},
      {".a.sv.4005.0-" + in_place + number("a.sv") + ".tarvex-tmp", "modu", abandoned},
      {".b.sv.4006.0-" + in_place + number("old.sv") + ".tarvex-tmp", "module a1;\n// saved\n", saved},
      {".a.sv.4007.0-" + hash + ".tarvex-tmp", "saved\n", journaled},
      {".a.sv.4008.0.tarvex-tmp", old, journaled},
      {".a.sv.4009.0-" + hash.substr(1) + ".tarvex-tmp", old, ""},
      {".a.sv.x.0-" + hash + ".tarvex-tmp", old, ""},
      {".a.sv.4010.0-" + hash + "-" + hash + ".tarvex-tmp", old, ""},
  };
  for (const Left& left : cases) dir.write(left.name, left.text);
  // The file that stood at b.sv before an exchange took it out, and what was saved in it.
  dir.write(".b.sv.exchanged", "module b;\n// saved\n");
  const std::string exchanged = ".b.sv.4011.0-" + in_place + number(".b.sv.exchanged") + ".tarvex-tmp";
  std::filesystem::rename(dir.absolute(".b.sv.exchanged"), dir.absolute(exchanged));
  std::filesystem::create_directory(dir.absolute(".a.sv.4012.0-" + hash + ".tarvex-tmp"));
  dir.link(".a.sv.4013.0-" + hash + ".tarvex-tmp", dir.absolute("old.sv"));

  Waits waits;
  const base::Result<Leftovers> written = rewrite_atomic("a.sv", old, "module a2;\n", waits);
  ASSERT_TRUE(written) << written.error();
  std::map<std::string, std::string> said;
  for (const Leftover& leftover : *written) said[std::string(*leftover.path.file_name())] = leftover.sentence("it");
  for (const Left& left : cases) {
    SCOPED_TRACE(left.name);
    EXPECT_EQ(said.contains(left.name) ? said[left.name] : "", left.said);
    EXPECT_EQ(std::filesystem::exists(dir.absolute(left.name)), !left.said.starts_with("removed"));
  }
  EXPECT_EQ(said[exchanged], saved);
  EXPECT_EQ(said.size(), 9);
  EXPECT_EQ(dir.read("a.sv") + dir.read("old.sv"), "module a2;\n" + old);

  // Once a run: the next write there looks no more, and a write's own, which it told of already, is not tried again.
  dir.write(cases[0].name, old);
  const base::Result<Leftovers> again = rewrite_atomic("a.sv", "module a2;\n", "module a3;\n", waits);
  ASSERT_TRUE(again) << again.error();
  EXPECT_THAT(*again, testing::IsEmpty());
  const base::Path folder = *base::os::canonical(base::Path(dir.absolute("a.sv")))->parent();
  const base::Path own = folder.join(base::Path(cases[0].name));
  const Leftover told{.path = own, .error = "told"};
  EXPECT_THAT(remove_old_texts(std::span(&own, 1), std::span(&told, 1)), testing::SizeIs(4));
  EXPECT_EQ(dir.read(cases[0].name), old);
}

}  // namespace
}  // namespace tarvex_core
