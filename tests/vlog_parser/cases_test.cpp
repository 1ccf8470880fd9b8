// Runs cases/*.sv. A case is some lines of source, then what the parser makes of them:
//
//   //# A remark; it is no part of the source.
//   wire w = ;
//   //= ErrorText(<<wire w = ;>>)                     the tree of the tolerant parse (see inspect.hpp)
//   //! 1:10: expected expression (found ";")         each of its diagnostics
//
// The strict parse must fail with the first diagnostic, or give the same tree when there is none. Where it does
// something else, `//strict=` or `//strict!` says what. A tree may be wrapped over several lines, and may be left
// out when there is a diagnostic.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tests/vlog_parser/inspect.hpp"

namespace vlog_parser {
namespace {

using testing::IsEmpty;

struct Case {
  std::size_t line = 0;
  std::string source;
  std::vector<std::string_view> tree;
  std::vector<std::string_view> diagnostics;
  std::vector<std::string_view> strict;

  bool has_expectations() const { return !tree.empty() || !diagnostics.empty(); }
};

std::vector<Case> read_cases(std::string_view text) {
  std::vector<Case> cases;
  std::size_t number = 0;
  for (std::string_view line : base::split(text, '\n')) {
    ++number;
    if (line.starts_with("//#")) continue;
    if (base::consume_prefix(line, "//=")) {
      cases.back().tree.push_back(base::trim(line));
    } else if (base::consume_prefix(line, "//!")) {
      cases.back().diagnostics.push_back(base::trim(line));
    } else if (base::consume_prefix(line, "//strict=") || base::consume_prefix(line, "//strict!")) {
      cases.back().strict.push_back(base::trim(line));
    } else if (!cases.empty() && !cases.back().has_expectations()) {
      cases.back().source.append("\n").append(line);
    } else if (!line.empty()) {
      cases.push_back({.line = number, .source = std::string(line)});
    }
  }
  return cases;
}

std::string position_and(std::string_view message, std::uint32_t line, std::uint32_t col) {
  return fmt::format("{}:{}: {}", line, col, message);
}

void check_outcome(const Case& expected) {
  const TolerantParse tolerant = parse_source_tolerant(expected.source);
  const std::string tree = inspect::dump(tolerant.file);
  if (!expected.tree.empty() || expected.diagnostics.empty()) {
    EXPECT_EQ(tree, base::join(expected.tree, " "));
  }

  std::vector<std::string> diagnostics;
  for (const ParseDiagnostic& each : tolerant.diagnostics) {
    diagnostics.push_back(position_and(each.message, each.line, each.col));
  }
  EXPECT_THAT(diagnostics, testing::ElementsAreArray(expected.diagnostics));

  const auto strict = parse_source(expected.source);
  const std::string outcome = strict
                                  ? inspect::dump(*strict)
                                  : position_and(strict.error().message(), strict.error().line(), strict.error().col());
  const std::string& usual = diagnostics.empty() ? tree : diagnostics.front();
  EXPECT_EQ(outcome, expected.strict.empty() ? usual : base::join(expected.strict, " "));
}

// What an editor sees while the case is being typed, character by character: cut inside a string, a comment, a
// number or a directive too.
void check_truncations(std::string_view source) {
  for (std::size_t cut = 0; cut < source.size(); ++cut) {
    if (!base::is_char_boundary(source, cut)) continue;
    const std::string_view typed = source.substr(0, cut);
    ASSERT_THAT(inspect::faults(typed), IsEmpty()) << typed;
  }
}

void check_comments_everywhere(std::string_view source) {
  for (const std::string& commented : inspect::with_comments_everywhere(source)) {
    ASSERT_THAT(inspect::faults(commented), IsEmpty()) << commented;
  }
}

std::vector<std::string> case_files() {
  std::vector<std::string> names = base::os::list_directory("cases").value().names;
  std::ranges::sort(names);
  for (std::string& name : names) name.resize(name.find('.'));
  return names;
}

class Cases : public testing::TestWithParam<std::string> {};

TEST_P(Cases, Parse) {
  const std::string path = fmt::format("cases/{}.sv", GetParam());
  const std::string text = base::os::read_text(path).value();
  for (const Case& each : read_cases(text)) {
    const testing::ScopedTrace trace(path.c_str(), each.line, each.source);
    check_outcome(each);
    check_truncations(each.source);
    check_comments_everywhere(each.source);
  }
}

INSTANTIATE_TEST_SUITE_P(, Cases, testing::ValuesIn(case_files()), [](const auto& file) { return file.param; });

}  // namespace
}  // namespace vlog_parser
