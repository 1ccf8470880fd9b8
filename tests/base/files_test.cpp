#include "base/os/files.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "base/os/append.hpp"
#include "tests/support/temp_dir.hpp"

namespace base::os {
namespace {

// What a program keeps for itself may have been replaced by anything. A FIFO would hold a blocking open for ever and
// a device would be read or written without end; neither is opened, be it behind a link, and a file still is.
TEST(RegularFiles, OnlyARegularFileIsReadOrAppendedTo) {
  const support::TempDir dir{{"file", "kept\n"}, {"directory/inside", ""}};
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  dir.link("to-fifo", "fifo");
  dir.link("to-device", "/dev/null");
  dir.link("to-file", "file");
  for (const char* special : {"fifo", "to-fifo", "to-device", "directory"}) {
    const Result<std::string> read = read_regular_bytes(special);
    EXPECT_EQ(read ? "read" : read.error(), NotARegularFile) << special;
    const Result<AppendFile> opened = AppendFile::open(special);
    EXPECT_EQ(opened ? "opened" : opened.error(), NotARegularFile) << special;
    const Result<MappedFile> mapped = MappedFile::open(special);
    EXPECT_EQ(mapped ? "mapped" : mapped.error(), NotARegularFile) << special;
    const Result<FileReader> reader = FileReader::open_regular(special);
    EXPECT_EQ(reader ? "opened" : reader.error(), NotARegularFile) << special;
  }
  EXPECT_EQ(read_regular_bytes("missing").error(), "No such file or directory");
  EXPECT_EQ(read_regular_bytes("to-file"), "kept\n");
  ASSERT_TRUE(AppendFile::open("to-file")->append("more\n"));
  EXPECT_EQ(read_regular_bytes("file"), "kept\nmore\n");
  EXPECT_TRUE(AppendFile::open("new"));
  EXPECT_EQ(read_regular_bytes("new"), "");
  EXPECT_EQ(MappedFile::open("missing").error(), "No such file or directory");
  EXPECT_EQ(MappedFile::open("new")->bytes(), "");
}

// A listing looks at the entries picked by name and kind while the directory is open, and at nothing else: a link is
// looked at itself, not where it leads.
TEST(Listings, LookAtTheEntriesPickedAndTellWhatALookByPathWould) {
  const support::TempDir dir{{"d/a.sv", "12345"}, {"d/b.txt", "1"}, {"d/sub/c.sv", ""}};
  dir.link("d/to-a.sv", "a.sv");
  std::vector<std::string> asked;
  const Listing listing = list_directory("d", [&](std::string_view name, std::optional<FileKind> kind) {
                            asked.emplace_back(name);
                            return kind != FileKind::Directory && name.ends_with(".sv");
                          }).value();
  ASSERT_EQ(listing.looked_at.size(), listing.names.size());
  EXPECT_THAT(asked, testing::UnorderedElementsAre("a.sv", "b.txt", "sub", "to-a.sv"));
  for (std::size_t at = 0; at < listing.names.size(); ++at) {
    const std::string& name = listing.names[at];
    const std::optional<Metadata>& looked = listing.looked_at[at];
    ASSERT_EQ(looked.has_value(), name == "a.sv" || name == "to-a.sv") << name;
    if (!looked) continue;
    const Metadata by_path = link_metadata(Path("d").join(Path(name))).value();
    EXPECT_EQ(looked->kind, by_path.kind) << name;
    EXPECT_EQ(looked->size, by_path.size) << name;
    EXPECT_EQ(looked->modified_ns, by_path.modified_ns) << name;
  }
  EXPECT_TRUE(list_directory("d").value().looked_at.empty());
  EXPECT_FALSE(list_directory("missing", [](std::string_view, std::optional<FileKind>) { return true; }));
}

// A mapped file is read where the system keeps it, and a file put in its place whole leaves what was mapped as it was.
TEST(RegularFiles, AMappingKeepsTheFileItMapped) {
  const support::TempDir dir{{"image", "first\n"}, {"next", "second, longer\n"}};
  Result<MappedFile> mapped = MappedFile::open("image");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->bytes(), "first\n");
  ASSERT_TRUE(rename("next", "image"));
  EXPECT_EQ(mapped->bytes(), "first\n");
  MappedFile moved = *std::move(mapped);
  EXPECT_EQ(moved.bytes(), "first\n");
  EXPECT_EQ(MappedFile::open("image")->bytes(), "second, longer\n");
}

}  // namespace
}  // namespace base::os
