// Runs every rule of the registry over its case file. rule_case.hpp says how those are written.
#include <algorithm>
#include <map>
#include <set>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/vlog_linter/rule_case.hpp"
#include "vlog_linter/interfaces.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/oracle.hpp"
#include "vlog_semantic/inclusions.hpp"
#include "vlog_semantic/words.hpp"

namespace vlog_linter {
namespace {

using vlog_semantic::imports::Exports;
using vlog_semantic::imports::ExportsKind;

class OtherFiles final : public MentionOracle {
 public:
  // `file_name` is that of the linted file, if it has one; the other files have none.
  OtherFiles(const std::vector<std::string>& texts, std::string_view file_name) {
    std::vector<vlog_semantic::inclusions::Inclusions> inclusions;
    for (const std::string& text : texts) {
      const ParsedSource source = ParsedSource::parse(text);
      inclusions.push_back(vlog_semantic::inclusions::of(source.tokens));
      for (const std::string_view word : vlog_semantic::words::harvest(source.tokens)) words_.emplace(word);
      for (auto& [name, interface] : interfaces::module_interfaces(source.tree)) modules_[name] = interface;
      for (auto& [name, exports] : interfaces::package_exports_in("other.sv", source.tree, source.tokens)) {
        packages_[name] = exports ? Exports{ExportsKind::Names, *exports} : Exports{ExportsKind::Ambiguous};
      }
    }
    std::vector<vlog_semantic::inclusions::Source> sources;
    for (const auto& each : inclusions) sources.push_back({"", &each});
    in_class_ = vlog_semantic::inclusions::included_in_classes(sources).contains(file_name);
  }

  bool mentioned_elsewhere(std::string_view name) const override { return words_.contains(name); }
  std::optional<ModuleInterface> module_interface(std::string_view name) const override { return get(modules_, name); }
  Exports package_exports(std::string_view name) const override { return get(packages_, name); }
  bool included_in_class() const override { return in_class_; }

 private:
  template <class T>
  static T get(const std::map<std::string, T>& answers, std::string_view name) {
    const auto found = answers.find(std::string(name));
    return found == answers.end() ? T{} : found->second;
  }

  std::set<std::string, std::less<>> words_;
  std::map<std::string, std::optional<ModuleInterface>> modules_;
  std::map<std::string, Exports> packages_;
  bool in_class_ = false;
};

// Lints any text under the settings of one case.
class CaseLinter {
 public:
  CaseLinter(const Rule& rule, const RuleCase& test)
      : test_(test), rules_{&rule}, others_(test.others, base::Path(test.path.value_or("")).file_name().value_or("")) {
    for (const std::string& name : test.with_rules) {
      const RuleList named = rules_named(name);
      EXPECT_FALSE(named.empty()) << "no rule `" << name << "`";
      if (!named.empty()) rules_.push_back(named.front());
    }
    for (const auto& [name, raw] : test.options) {
      const base::Result<void> stored = options_.insert_raw(rule.name, name, raw);
      EXPECT_TRUE(stored) << stored.error();
    }
  }

  std::vector<Violation> lint(std::string_view text) const { return lint(text, rules_); }

  std::vector<Violation> lint(std::string_view text, RuleList rules) const {
    const ParsedSource source = ParsedSource::parse(text);
    const base::Path path(test_.path.value_or(""));
    const LintSettings settings{.path = test_.path ? &path : nullptr,
                                .options = &options_,
                                .oracle = test_.others.empty() ? nullptr : &others_};
    return lint_with(LintContext(source, settings), rules).violations;
  }

 private:
  const RuleCase& test_;
  std::vector<const Rule*> rules_;
  RuleOptions options_;
  OtherFiles others_;
};

std::size_t parse_errors(std::string_view text) { return ParsedSource::parse(text).parse_errors; }

std::string describe(std::string_view source, TextRange range, std::string_view message) {
  const auto [line, col] = vlog_parser::LineIndex(source).line_col(range.start);
  return fmt::format("{}:{} «{}» {}\n", line, col, range.slice(source), message);
}

class RuleCases : public testing::TestWithParam<const Rule*> {
 protected:
  template <class Check>
  void for_each_case(const Check& check) const {
    for (const RuleCase& test : cases) {
      SCOPED_TRACE(test.title);
      check(test, CaseLinter(rule, test));
    }
  }

  const Rule& rule = *GetParam();
  const std::vector<RuleCase> cases = read_rule_cases(fmt::format("rules/{}.sv", rule.name));
};

TEST_P(RuleCases, ReportWhatIsMarked) {
  for_each_case([](const RuleCase& test, const CaseLinter& linter) {
    EXPECT_EQ(parse_errors(test.source) > 0, test.broken);
    const std::vector<Violation> found = linter.lint(test.source);
    std::string expected, actual;
    for (const auto& [range, message] : test.findings) expected += describe(test.source, range, message.value_or(""));
    for (std::size_t i = 0; i < found.size(); ++i) {
      const bool any_message = i < test.findings.size() && !test.findings[i].message;
      actual += describe(test.source, found[i].range, any_message ? "" : found[i].message);
    }
    EXPECT_EQ(expected, actual);
  });

  const auto shows_message = [](const RuleCase& test) {
    return std::ranges::any_of(test.findings, [](const MarkedFinding& finding) { return finding.message.has_value(); });
  };
  EXPECT_TRUE(std::ranges::any_of(cases, shows_message)) << "no case is reported with a message";
  EXPECT_TRUE(std::ranges::any_of(cases, [](const RuleCase& test) { return test.findings.empty(); }))
      << "no case is left alone";
}

TEST_P(RuleCases, FixesRemoveTheirFindingsAndKeepTheFileParsing) {
  for_each_case([](const RuleCase& test, const CaseLinter& linter) {
    const std::vector<Violation> found = linter.lint(test.source);
    for (const Violation& violation : found) {
      if (!violation.fix) continue;
      const std::string fixed = apply_fixes(test.source, {&violation, 1}, Applicability::Unsafe).text;
      EXPECT_LT(linter.lint(fixed).size(), found.size()) << fixed;
      EXPECT_LE(parse_errors(fixed), parse_errors(test.source)) << fixed;
    }

    std::string text = test.source;
    for (std::size_t pass = 0; pass < found.size(); ++pass) {
      text = apply_fixes(text, linter.lint(text), Applicability::Unsafe).text;
    }
    EXPECT_EQ(text, test.fixed.value_or(test.source));
  });

  const bool shows_fix = std::ranges::any_of(cases, [](const RuleCase& test) { return test.fixed.has_value(); });
  EXPECT_EQ(shows_fix, rule.fix.has_value());
}

// An editor lints on every keystroke.
TEST_P(RuleCases, HalfTypedCodeIsLinted) {
  for_each_case([&](const RuleCase& test, const CaseLinter& linter) {
    for (std::size_t size = 0; size < test.source.size(); size += 3) {
      if (!base::is_char_boundary(test.source, size)) continue;
      for (const Violation& violation : linter.lint(test.source.substr(0, size), all_rules())) {
        EXPECT_LE(violation.range.start, violation.range.end) << violation.rule;
        EXPECT_LE(violation.range.end, size) << violation.rule;
      }
    }
  });
}

// A text parsed where it stands reads as its copy does: the same findings, parse errors and lex error.
TEST(ParsedSource, ATextParsedInPlaceLintsAsItsCopy) {
  for (const std::string text :
       {"module m; wire  a = 8 'h FF;\t\nendmodule", "module m; wire; endmodule\n", "module m; wire \"open;\n", ""}) {
    const ParsedSource copied = ParsedSource::parse(text);
    const ParsedSource kept = ParsedSource::parse_in_place(text);
    EXPECT_EQ(kept.text(), text);
    if (!kept.lex_error) {
      EXPECT_EQ(kept.tokens.text().data(), text.data()) << text;
    }
    EXPECT_NE(copied.text().data(), text.data()) << text;
    EXPECT_EQ(kept.parse_errors, copied.parse_errors) << text;
    EXPECT_EQ(kept.lex_error.has_value(), copied.lex_error.has_value()) << text;
    const auto findings = [](const ParsedSource& source) {
      std::vector<std::string> found;
      for (const Violation& violation : lint_with(LintContext(source), all_rules()).violations) {
        found.push_back(fmt::format("{} {} {}", violation.rule, violation.range.start, violation.message));
      }
      return found;
    };
    EXPECT_EQ(findings(kept), findings(copied)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, RuleCases, testing::ValuesIn(all_rules().begin(), all_rules().end()),
                         [](const testing::TestParamInfo<const Rule*>& info) {
                           std::string name(info.param->name);
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vlog_linter
