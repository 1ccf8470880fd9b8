#include "tarvex_server/server/settings.hpp"

#include <gmock/gmock.h>

namespace tarvex_server::server {
namespace {

using testing::ElementsAre;

ClientSettings read(const char* settings) { return from_payload(Json{{"tarvex", Json::parse(settings)}}); }

TEST(Settings, PayloadsOfOtherShapesGiveTheDefaults) {
  for (const Json& payload : {Json::object(), Json(), Json::array(), Json{{"other", 1}}, Json{{"tarvex", 5}}}) {
    const ClientSettings settings = from_payload(payload);
    EXPECT_EQ(settings.max_file_size, 1u << 20) << payload;
    EXPECT_EQ(settings.large_file_threshold, 4u << 20);
    EXPECT_EQ(settings.scope_depth, 2u);
    EXPECT_TRUE(settings.log_files && settings.persist);
    EXPECT_FALSE(settings.scope_is_workspace || settings.format_on_save || settings.line_length);
    EXPECT_EQ(settings.lint_severity, ClientSettings::every_class_on());
  }
}

TEST(Settings, EachKeyIsReadOnItsOwn) {
  struct Case {
    const char* settings;
    std::optional<std::uint64_t> line_length;
  };
  for (const Case& c : {Case{R"({"lineLength": 39})", std::nullopt}, Case{R"({"lineLength": 40})", 40},
                        Case{R"({"lineLength": 400})", 400}, Case{R"({"lineLength": 401})", std::nullopt},
                        Case{R"({"lineLength": 80.0})", std::nullopt}, Case{R"({"lineLength": -80})", std::nullopt},
                        Case{R"({"lineLength": "80"})", std::nullopt}}) {
    EXPECT_EQ(read(c.settings).line_length, c.line_length) << c.settings;
  }
  EXPECT_FALSE(read(R"({"indent": 0})").indent);
  EXPECT_FALSE(read(R"({"indent": 9})").indent);
  EXPECT_EQ(read(R"({"format": {"connectionAlignMin": 0}})").connection_align_min, 0u);
  EXPECT_EQ(read(R"({"index": {"maxFileSize": 0}})").max_file_size, 0u);
  EXPECT_EQ(read(R"({"largeFile": {"threshold": 0}})").large_file_threshold, 0u);
  EXPECT_EQ(read(R"({"index": {"scopeDepth": -1}})").scope_depth, 2u);
  EXPECT_FALSE(read(R"({"index": {"scope": "Workspace"}})").scope_is_workspace);
  EXPECT_TRUE(read(R"({"index": {"scope": "workspace"}})").scope_is_workspace);
  EXPECT_FALSE(read(R"({"index": 3, "largeFile": []})").scope_is_workspace);
  EXPECT_FALSE(read(R"({"filelist": "   "})").filelist);
  EXPECT_EQ(read(R"({"filelist": "  a b.f "})").filelist, "a b.f");
  EXPECT_THAT(read(R"({"exclude": ["a", 1, "b"]})").exclude, ElementsAre("a", "b"));
  EXPECT_FALSE(read(R"({"format": {"style": "Google"}})").format_style);
  EXPECT_EQ(read(R"({"format": {"style": "google"}})").format_style, "google");
  EXPECT_EQ(read(R"({"format": {"portLists": "one-per-line", "begin": "Own-line"}})").port_lists, "one-per-line");
  EXPECT_FALSE(read(R"({"format": {"begin": "Own-line"}})").begin_placement);
}

TEST(Settings, LintKeysSayWhatTheyIgnored) {
  const ClientSettings settings = read(R"({"lint": {
      "select": ["error", "no-such-rule"], "ignore": ["no-such-rule"],
      "severity": {"warning": false},
      "rules": {"no-such-rule": "off", "forbid-defparam": "OFF", "no-trailing-whitespace": "off", "line-length": false},
      "options": {"r": 3, "line-length": {"length": 1.5, "list": ["a", 1]}}}})");
  EXPECT_THAT(settings.lint_select, ElementsAre("error"));
  EXPECT_TRUE(settings.lint_ignore.empty());
  EXPECT_THAT(settings.rule_warnings, ElementsAre("tarvex.lint.select: unknown rule: no-such-rule",
                                                  "tarvex.lint.ignore: unknown rule: no-such-rule"));
  EXPECT_TRUE(settings.lint_severity.at(vlog_linter::Severity::Error));
  EXPECT_FALSE(settings.lint_severity.at(vlog_linter::Severity::Warning));
  EXPECT_TRUE(settings.lint_severity.at(vlog_linter::Severity::Style));
  EXPECT_EQ(settings.lint_rules, (std::map<std::string, bool>{{"no-trailing-whitespace", false}}));
  EXPECT_THAT(settings.option_warnings,
              ElementsAre("tarvex.lint.options.line-length.length: 1.5 is not a boolean, number, string or list of "
                          "strings; ignored",
                          "tarvex.lint.options.line-length.list: [\"a\",1] is not a boolean, number, string or list "
                          "of strings; ignored",
                          "tarvex.lint.options.r is not an object; ignored"));
}

}  // namespace
}  // namespace tarvex_server::server
