#include "tarvex_settings/formatter_config.hpp"

#include <gtest/gtest.h>

namespace tarvex_settings {
namespace {

using tarvex_core::FormatSettings;
using namespace vlog_formatter;

TEST(FormatterConfig, TheStrongestSourceOfEachSettingWins) {
  const FormatSettings flags{.indent = 3, .style = "microsoft"};
  const FormatSettings file{.indent = 6, .style = "nxp", .begin = "same-line", .connection_align_min = 0};
  const Config config = formatter_config(flags.over(file));
  EXPECT_EQ(config.style.begin, Placement::SameLine);
  EXPECT_EQ(config.style.port_lists, PortLists::OnePerLine);
  EXPECT_TRUE(settings_in_force(config) == (FormatSettings{120, 3, "microsoft", "same-line", "own-line", "own-line",
                                                           "one-per-line", "block", "infer", 0, false}));
}

TEST(FormatterConfig, AutoKeepsTheChoicesApartFromTheStyle) {
  const FormatSettings settings{100, 2, "auto", {}, "own-line", {}, {}, "wrap", "always", {}, true};
  const Config config = formatter_config(settings);
  EXPECT_TRUE(config.automatic);
  EXPECT_EQ(config.style, Style{});
  EXPECT_EQ(
      config.explicit_choices,
      (Choices{.else_keyword = Placement::OwnLine, .list_indent = ListIndent::Wrap, .alignment = Alignment::Always}));
  EXPECT_TRUE(settings_in_force(config) == settings);
}

TEST(FormatterConfig, TheEditorsTabSizeCountsOnlyUnderTheDefaultPreset) {
  const std::tuple<FormatSettings, std::size_t, std::size_t> cases[] = {
      {{}, 8, 8}, {{}, 9, 2}, {{}, 0, 2}, {{.style = "auto"}, 4, 4}, {{.style = "google"}, 4, 2}, {{.indent = 3}, 4, 3},
  };
  for (const auto& [settings, tab_size, indent] : cases) EXPECT_EQ(formatter_config(settings, tab_size).indent, indent);
}

TEST(FormatterConfig, EveryStyleNameButAutoIsAPreset) {
  for (const std::string_view name : tarvex_core::StyleNames) {
    EXPECT_EQ(settings_in_force(formatter_config({.style = name})).style, name);
  }
  EXPECT_EQ(tarvex_core::StyleNames.size(), Presets.size() + 1);
}

}  // namespace
}  // namespace tarvex_settings
