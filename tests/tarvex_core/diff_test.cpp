#include "tarvex_core/diff.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"

namespace tarvex_core {
namespace {

using testing::ElementsAre;

TEST(Diff, ShowsEachKindOfChange) {
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"a\n", "a", "@@ -1,1 +1,1 @@\n-a\n+a\n\\ No newline at end of file\n"},
      {"", "x\ny\n", "@@ -1,0 +1,2 @@\n+x\n+y\n"},
      {"a\r\nb\n", "", "@@ -1,2 +1,0 @@\n-a\r\n-b\n"},
      {"A\nB\nC\nD\nE\nF\nG\n", "A\nC\nB\nD\nE\nF\nG\n", "@@ -1,6 +1,6 @@\n A\n-B\n-C\n+C\n+B\n D\n E\n F\n"},
      {"A\nB\nC\nD\nE\n", "A\nB\nC\nD\nx\nE\n", "@@ -2,4 +2,5 @@\n B\n C\n D\n+x\n E\n"},
  };
  for (const auto& [before, after, hunks] : cases)
    EXPECT_EQ(unified_diff("f", before, after), "--- f\n+++ f\n" + hunks);
  EXPECT_EQ(unified_diff("f", "a\n", "a\n"), "");
}

TEST(Diff, NamesEndWhereAPatchReadsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"rtl/a.sv", "rtl/a.sv\n"},
      // A blank would end the name, and a tab ends it instead, as the timestamp's tab does.
      {"rtl/a b.sv", "rtl/a b.sv\t\n"},
      // What cannot stand in a line as it is, or would be read as a quoted name, is quoted.
      {"a\tb.sv", "\"a\\tb.sv\"\n"},
      {"a\nb\".sv", "\"a\\nb\\\".sv\"\n"},
      {"\"a\\b\x01.sv", "\"\\\"a\\\\b\\001.sv\"\n"},
      {"caf\xC3\xA9 .sv", "caf\xC3\xA9 .sv\t\n"},
  };
  for (const auto& [name, written] : cases) {
    EXPECT_EQ(unified_diff(name, "a\n", "b\n"),
              "--- " + std::string(written) + "+++ " + written + "@@ -1,1 +1,1 @@\n-a\n+b\n")
        << name;
  }
}

// Of a text of 300 lines against the same with some lines changed.
std::vector<std::string> hunk_headers(bool (*is_changed)(int line)) {
  std::string before, after;
  for (int line = 1; line <= 300; ++line) {
    before += std::to_string(line) + "\n";
    after += std::to_string(is_changed(line) ? -line : line) + "\n";
  }
  std::vector<std::string> headers;
  const std::string diff = unified_diff("f", before, after);
  for (const std::string_view line : base::split(diff, '\n')) {
    if (line.starts_with("@@")) headers.emplace_back(line);
  }
  return headers;
}

TEST(Diff, CutsHunksByDistance) {
  EXPECT_THAT(hunk_headers([](int line) { return line == 10 || line == 16; }), ElementsAre("@@ -7,13 +7,13 @@"));
  EXPECT_THAT(hunk_headers([](int line) { return line == 10 || line == 17; }),
              ElementsAre("@@ -7,7 +7,7 @@", "@@ -14,7 +14,7 @@"));
  EXPECT_THAT(hunk_headers([](int line) { return line <= 200; }), ElementsAre("@@ -1,203 +1,203 @@"));
  EXPECT_THAT(hunk_headers([](int line) { return line <= 201; }), ElementsAre("@@ -1,300 +1,300 @@"));
}

}  // namespace
}  // namespace tarvex_core
