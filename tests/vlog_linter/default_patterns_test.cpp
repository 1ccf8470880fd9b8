// The patterns that rules use until a project sets its own.
#include <map>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vlog_linter/regex.hpp"
#include "vlog_linter/registry.hpp"

namespace vlog_linter {
namespace {

struct Expected {
  std::string_view matched, refused;
};

TEST(DefaultPatterns, FitTheNamesTheyDescribe) {
  const std::map<std::pair<std::string_view, std::string_view>, Expected> expected = {
      {{"constraint-name-style", "pattern"}, {"addr_range_c", "c"}},
      {{"dff-name-style", "waive_lhs_regex"}, {"Mem_a", "imem"}},
      {{"enum-name-style", "style_regex"}, {"state_e", "_state_e"}},
      {{"interface-name-style", "style_regex"}, {"bus_if", "_if"}},
      {{"macro-name-style", "style_regex"}, {"BUS_W", "BusW"}},
      {{"module-name-style", "style_regex"}, {"top", "_top"}},
      {{"parameter-name-style", "localparam_style_regex"}, {"", "a"}},
      {{"parameter-name-style", "parameter_style_regex"}, {"", "a"}},
      {{"parameter-type-name-style", "style_regex"}, {"word_t", "word"}},
      {{"signal-name-style", "style_regex"}, {"_x1", "X"}},
      {{"struct-union-name-style", "style_regex"}, {"word_t", "word"}},
  };
  std::size_t seen = 0;
  for (const Rule* rule : all_rules()) {
    for (const OptionSpec& option : rule->options) {
      if (option.kind != OptionKind::Pattern) continue;
      SCOPED_TRACE(fmt::format("{} {}", rule->name, option.name));
      const auto found = expected.find({rule->name, option.name});
      ASSERT_NE(found, expected.end()) << "a default pattern without a case";
      const auto regex = Regex::compile(option.default_text);
      ASSERT_TRUE(regex) << regex.error();
      EXPECT_TRUE(regex->is_match(found->second.matched));
      EXPECT_FALSE(regex->is_match(found->second.refused));
      ++seen;
    }
  }
  EXPECT_EQ(seen, expected.size());
}

}  // namespace
}  // namespace vlog_linter
