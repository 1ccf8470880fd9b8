// The whole files that the other tests format and run: each parses alike in both modes and keeps every comment once,
// also with a comment in every gap, and each beginning of it parses without a fault.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/ascii.hpp"
#include "base/os/files.hpp"
#include "tests/vlog_parser/inspect.hpp"

namespace vlog_parser {
namespace {

using testing::IsEmpty;

std::vector<std::string> fixtures() {
  std::vector<std::string> paths;
  for (const char* folder :
       {"../vlog_formatter/layouts", "../vlog_formatter/styles", "../../examples/rtl", "../../examples/tb"}) {
    const base::os::Listing listing = base::os::list_directory(folder).value();
    for (const std::string& name : listing.names) {
      if (name.ends_with(".sv")) paths.push_back(fmt::format("{}/{}", folder, name));
    }
  }
  std::ranges::sort(paths);
  return paths;
}

class Fixtures : public testing::TestWithParam<std::string> {};

TEST_P(Fixtures, ParseWhole) {
  const std::string text = base::os::read_text(GetParam()).value();
  const auto strict = parse_source(text);
  ASSERT_TRUE(strict) << strict.error().to_string();
  const TolerantParse tolerant = parse_source_tolerant(text);
  EXPECT_THAT(tolerant.diagnostics, IsEmpty());
  EXPECT_EQ(inspect::dump(tolerant.file), inspect::dump(*strict));
  EXPECT_THAT(inspect::faults(text), IsEmpty());

  for (const std::string& commented : inspect::with_comments_everywhere(text)) {
    EXPECT_THAT(inspect::faults(commented), IsEmpty()) << commented;
  }
  // What an editor has while the file is typed.
  const TokenList tokens = tokenize(text).value();
  for (const Token& token : tokens) {
    const std::string_view typed = std::string_view(text).substr(0, token.start());
    ASSERT_THAT(inspect::faults(typed), IsEmpty()) << typed;
  }
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(info.param.find_first_not_of("./"));
  std::ranges::replace_if(name, [](char c) { return !base::is_alphanumeric(c); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(, Fixtures, testing::ValuesIn(fixtures()), test_name);

}  // namespace
}  // namespace vlog_parser
