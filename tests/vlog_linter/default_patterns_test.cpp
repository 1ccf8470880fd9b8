// The patterns that rules match names with: the defaults, and those that a project sets.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vlog_linter/options.hpp"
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
      // As the rules get it: compiled once, from the registry.
      const CompiledPatterns& compiled = options::default_patterns(option);
      ASSERT_EQ(compiled.size(), 1);
      ASSERT_TRUE(compiled.front()) << Regex::compile(option.default_text).error();
      EXPECT_TRUE(compiled.front()->is_match(found->second.matched));
      EXPECT_FALSE(compiled.front()->is_match(found->second.refused));
      ++seen;
    }
  }
  EXPECT_EQ(seen, expected.size());
}

// A configuration compiles its patterns once, when they are stored, for every file that it governs.
TEST(SetPatterns, AreCompiledWhenStored) {
  RuleOptions options;
  options.insert("module-name-style", "style_regex", std::string("[a-z]+_m"));
  options.insert("banned-declared-name-patterns", "patterns", std::vector<std::string>{"(", "tmp.*"});
  options.insert("line-length", "length", std::int64_t{80});

  const CompiledPatterns* single = options.patterns("module-name-style", "style_regex");
  ASSERT_TRUE(single && single->size() == 1 && single->front());
  EXPECT_TRUE(single->front()->is_match("core_m"));
  EXPECT_FALSE(single->front()->is_match("core"));
  // One that does not compile keeps its place, so that the others stay beside their texts.
  const CompiledPatterns* list = options.patterns("banned-declared-name-patterns", "patterns");
  ASSERT_TRUE(list && list->size() == 2);
  EXPECT_FALSE(list->at(0));
  ASSERT_TRUE(list->at(1));
  EXPECT_TRUE(list->at(1)->is_match("tmp_1"));
  EXPECT_EQ(options.patterns("line-length", "length"), nullptr);

  // A later value replaces the compiled one; one of another kind leaves the default in force.
  options.insert("module-name-style", "style_regex", std::string("x"));
  EXPECT_TRUE(options.patterns("module-name-style", "style_regex")->front()->is_match("x"));
  options.insert("module-name-style", "style_regex", true);
  EXPECT_EQ(options.patterns("module-name-style", "style_regex"), nullptr);
}

}  // namespace
}  // namespace vlog_linter
