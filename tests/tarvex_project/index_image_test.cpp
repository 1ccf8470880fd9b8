#include "tarvex_project/index_image.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace tarvex_project {
namespace {

using base::Path;

TEST(IndexImage, IsReadOnlyForTheSameRecordsAndWhole) {
  support::TempDir dir;
  const Path cache(dir.absolute("cache"));
  const std::uint64_t records[] = {7, 0xfedcba9876543210, 9};
  const std::string_view parts[] = {"resolution", std::string_view("\0\n\t", 3), ""};
  write_index_image(cache, records, parts);
  const std::optional<IndexImage> image = read_index_image(cache, records);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->parts, (std::vector<std::string_view>(std::begin(parts), std::end(parts))));

  const std::uint64_t changed[] = {7, 0xfedcba9876543211, 9};
  const std::uint64_t fewer[] = {7, 0xfedcba9876543210};
  EXPECT_FALSE(read_index_image(cache, changed)) << "a record changed";
  EXPECT_FALSE(read_index_image(cache, fewer)) << "a file left";

  const std::string written = dir.read("cache/index-image");
  EXPECT_EQ(written, encode_index_image(records, parts)) << "written as it is encoded";
  const std::size_t header_end = written.find('\n') + 1;
  const struct {
    std::string_view name;
    std::string bytes;
  } refused[] = {
      {"another version", "tarvex-index-image\t0" + written.substr(written.find('\t', 19))},
      {"a flipped byte", written.substr(0, written.size() - 3) + 'X' + written.substr(written.size() - 2)},
      {"a flipped bit among the records", written.substr(0, header_end + 20) +
                                              static_cast<char>(written[header_end + 20] ^ 4) +
                                              written.substr(header_end + 21)},
      {"cut short", written.substr(0, written.size() - 1)},
      {"a byte too many", written + '\0'},
      {"only the header", written.substr(0, header_end)},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : refused) {
    dir.write("cache/index-image", bytes);
    EXPECT_FALSE(read_index_image(cache, records)) << name;
  }
  EXPECT_FALSE(read_index_image(Path(dir.absolute("nowhere")), records)) << "no image";
}

TEST(IndexImage, AnotherNameIsAnotherImage) {
  support::TempDir dir;
  const Path cache(dir.absolute("cache"));
  const std::uint64_t records[] = {7};
  const std::string_view ours[] = {"ours"};
  const std::string_view theirs[] = {"theirs"};
  write_index_image(cache, records, ours);
  write_index_image(cache, records, theirs, "index-image-other");
  EXPECT_EQ(read_index_image(cache, records)->parts.front(), "ours");
  EXPECT_EQ(read_index_image(cache, records, "index-image-other")->parts.front(), "theirs");
  EXPECT_FALSE(read_index_image(cache, records, "index-image-none"));
}

}  // namespace
}  // namespace tarvex_project
