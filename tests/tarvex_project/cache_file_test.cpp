#include "tarvex_project/cache_file.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/hash.hpp"

namespace tarvex_project::cache_file {
namespace {

constexpr std::string_view Record = "/w/a.sv\tD\t0\tU\t0";

std::string checksum() { return fmt::format("{:016x}", base::fnv1a(Record)); }

TEST(CacheFile, WritesTheHeaderAndLines) {
  EXPECT_EQ(header(), "tarvex-index-cache\t7\t24\t0.67.0");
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

// Lines parsed together, whose records are hashed two by two, are judged as each alone, whatever line is next.
TEST(CacheFile, ParsesLinesTogetherAsEachAlone) {
  std::vector<std::string> texts;
  for (int n = 0; n < 11; ++n) {
    std::string line = format_line(n, fmt::format("/w/{}.sv\tD\t0", std::string(n * 5, 'a' + n)));
    if (n % 3 == 1) line.back() = line.back() == '0' ? '1' : '0';  // a damaged checksum
    if (n == 7) line = "not a line";
    texts.push_back(std::move(line));
  }
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  for (std::size_t start = 0; start < 4; ++start) {
    const std::span<const std::string_view> some = std::span(lines).subspan(start);
    const std::vector<std::optional<Line>> parsed = parse_lines(some);
    ASSERT_EQ(parsed.size(), some.size());
    for (std::size_t at = 0; at < some.size(); ++at) {
      const std::optional<Line> alone = parse_line(some[at]);
      ASSERT_EQ(parsed[at].has_value(), alone.has_value()) << some[at];
      if (!alone) continue;
      EXPECT_EQ(parsed[at]->record, alone->record);
      EXPECT_EQ(parsed[at]->checksum, alone->checksum);
      EXPECT_EQ(parsed[at]->content_hash, alone->content_hash);
      EXPECT_EQ(parsed[at]->path, alone->path);
    }
  }
  EXPECT_EQ(std::ranges::count_if(parse_lines(lines), [](const auto& line) { return line.has_value(); }), 7);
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
