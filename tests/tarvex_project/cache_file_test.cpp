#include "tarvex_project/cache_file.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/hash.hpp"

namespace tarvex_project::cache_file {
namespace {

constexpr std::string_view Record = "/w/a.sv\tD\t0\tU\t0";

std::string checksum() { return fmt::format("{:016x}", base::fnv1a(Record)); }

TEST(CacheFile, WritesTheHeaderAndLines) {
  EXPECT_EQ(header(), "tarvex-index-cache\t5\t24\t0.67.0");
  EXPECT_EQ(format_line(0xab, Record), "00000000000000ab\t" + std::string(Record) + "\t" + checksum());
}

TEST(CacheFile, AcceptsOnlyWholeLines) {
  const std::string sum = checksum();
  std::string upper = sum;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  std::string wrong = sum;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  const std::string record(Record);
  const std::pair<std::string, bool> cases[] = {
      {"00000000000000AB\t" + record + "\t" + upper, true},
      {"+00000000000000ab\t" + record + "\t" + sum, false},  // 17 characters before the tab
      {"+0000000000000ab\t" + record + "\t" + upper, true},
      {"000000000000000ab\t" + record + "\t" + sum, false},
      {"0000000000000ab\t" + record + "\t" + sum, false},
      {"00000000000000ab\t" + record + "\t" + sum.substr(1), false},
      {"00000000000000ab\t" + record + "\t0" + sum, false},
      {"00000000000000ab\t" + record + "\t" + wrong, false},
      {"00000000000000ag\t" + record + "\t" + sum, false},
      {"00000000000000ab\t" + sum, false},  // no record
      {"00000000000000ab\t\xFF" + record + "\t" + sum, false},
  };
  for (const auto& [line, accepted] : cases) {
    const std::optional<Line> parsed = parse_line(line);
    EXPECT_EQ(parsed.has_value(), accepted) << line;
    if (parsed) {
      EXPECT_EQ(parsed->content_hash, 0xab);
      EXPECT_EQ(parsed->record, Record);
      EXPECT_EQ(parsed->path, base::Path("/w/a.sv"));
    }
  }
}

// A plus sign may stand in place of a leading zero of the checksum too.
TEST(CacheFile, AcceptsAPlusSignInTheChecksum) {
  std::string record;
  for (int n = 0; (base::fnv1a(record) >> 60) != 0 || record.empty(); ++n) record = fmt::format("/w/{}.sv\tD\t0", n);
  const std::string line = format_line(1, record);
  ASSERT_EQ(line[line.size() - 16], '0');
  std::string plus = line;
  plus[plus.size() - 16] = '+';
  EXPECT_TRUE(parse_line(plus));
}

TEST(CacheFile, SplitsLinesAndDropsOneCarriageReturn) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(store_lines("a\r\nb\n\nc\r\r\n"), (Lines{"a", "b", "", "c\r", ""}));
  EXPECT_EQ(file_lines("a\r\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(file_lines("a\r\nb\r"), (Lines{"a", "b"}));
  EXPECT_EQ(file_lines("\n"), Lines{});
  EXPECT_EQ(file_lines(""), Lines{});
  EXPECT_EQ(file_lines("\n\n"), (Lines{"", ""}));
}

}  // namespace
}  // namespace tarvex_project::cache_file
