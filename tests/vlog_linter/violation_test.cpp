// A finding keeps its message and its edits through every copy, move and assignment the readers make of it, a
// fixed text borrowed and a made one its own.
#include "vlog_linter/violation.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace vlog_linter {
namespace {

constexpr char Fixed[] = "a fixed message";

// "0123456789", with edits that number some of its digits.
const std::string Digits = "0123456789";

// A finding whose message is made, or the fixed one, with `count` edits, each replacing digit 2k by a text made
// for it or, for odd k, by a fixed one.
Violation finding(bool made, std::size_t count) {
  std::vector<Edit> edits;
  for (std::uint32_t k = 0; k < count; ++k) {
    const TextRange digit{2 * k, 2 * k + 1};
    edits.push_back(k % 2 == 0 ? Edit{digit, fmt::format("<{}>", k)} : Edit{digit, "-"});
  }
  Violation violation{.message = made ? Text(fmt::format("made for {}", count)) : Text(Fixed), .rule = "no-tabs"};
  if (count > 0) violation.fix = Fix{std::move(edits)};
  return violation;
}

// What a finding holds, as text, so that two can be compared after the first is gone.
std::string described(const Violation& violation) {
  std::string text(violation.message.view());
  if (violation.fix) {
    for (const Edit& edit : violation.fix->edits)
      text += fmt::format(" {}:{}", edit.range.start, edit.replacement.view());
  }
  return text + " => " + apply_fixes(Digits, {&violation, 1}).text;
}

TEST(Finding, KeepsItsTextsAndEditsThroughCopiesMovesAndAssignments) {
  for (const bool made : {false, true}) {
    for (const std::size_t count : {0, 1, 2, 3}) {
      SCOPED_TRACE(fmt::format("made {}, {} edits", made, count));
      const std::string expected = described(finding(made, count));
      std::vector<Violation> kept;
      {
        Violation original = finding(made, count);
        const Violation copy = original;
        kept.push_back(copy);
        Violation moved = std::move(original);
        kept.push_back(std::move(moved));
        // Assigned over findings of every other shape, so that what they held is let go of, not mixed in.
        for (const std::size_t other : {0, 1, 3}) {
          Violation assigned = finding(!made, other);
          assigned = copy;
          kept.push_back(assigned);
          assigned = finding(made, other);
          assigned = std::move(kept.back());
          kept.back() = std::move(assigned);
        }
        // Growing moves each of them again.
        kept.reserve(kept.capacity() + 1);
      }
      for (const Violation& violation : kept) EXPECT_EQ(described(violation), expected);
    }
  }
}

TEST(Finding, BorrowsAFixedTextAndOwnsAMadeOne) {
  const Violation fixed = finding(false, 0);
  EXPECT_EQ(fixed.message.view().data(), Fixed);
  const Violation copy = fixed;
  EXPECT_EQ(copy.message.view().data(), Fixed);

  std::string words = "made here";
  const Text made(words);
  words.assign("changed");
  EXPECT_EQ(made, "made here");
  EXPECT_NE(made.view().data(), words.data());
  const Text again = made;
  EXPECT_NE(again.view().data(), made.view().data());
  EXPECT_EQ(again, made);
  EXPECT_TRUE(Text().empty());
  EXPECT_TRUE(Text(std::string()).empty());
}

}  // namespace
}  // namespace vlog_linter
