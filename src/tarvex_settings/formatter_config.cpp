#include "tarvex_settings/formatter_config.hpp"

#include <utility>

namespace tarvex_settings {
namespace {

using tarvex_core::FormatSettings;
using tarvex_core::LayoutKey;
using tarvex_core::LayoutKeys;
using vlog_formatter::Choices;
using vlog_formatter::Config;
using vlog_formatter::Style;

// Calls `visit` with each layout key and its fields in `Choices` and `Style`. The two words of a key
// are in the order of its enumeration.
template <class Visit>
void for_each_layout_choice(const Visit& visit) {
  const auto& [begin, else_keyword, else_after_label, port_lists, list_indent, alignment] = LayoutKeys;
  visit(begin, &Choices::begin, &Style::begin);
  visit(else_keyword, &Choices::else_keyword, &Style::else_keyword);
  visit(else_after_label, &Choices::else_after_label, &Style::else_after_label);
  visit(port_lists, &Choices::port_lists, &Style::port_lists);
  visit(list_indent, &Choices::list_indent, &Style::list_indent);
  visit(alignment, &Choices::alignment, &Style::alignment);
}

Choices explicit_choices(const FormatSettings& settings) {
  Choices choices{.connection_align_min = settings.connection_align_min};
  for_each_layout_choice([&]<class Enum>(const LayoutKey& key, auto choice, Enum Style::*) {
    if (const FormatSettings::Word word = settings.*key.field) choices.*choice = Enum{*word == key.words[1]};
  });
  return choices;
}

}  // namespace

Config formatter_config(const FormatSettings& settings, std::optional<std::size_t> editor_tab_size) {
  const Style preset = vlog_formatter::preset(settings.style.value_or("")).value_or(Style{});
  const bool automatic = settings.style == tarvex_core::AutoStyle;
  const Choices choices = explicit_choices(settings);
  const bool follows_editor = preset == Style{} && editor_tab_size >= 1U && editor_tab_size <= 8U;
  return {
      .style = automatic ? preset : choices.laid_over(preset),
      .explicit_choices = choices,
      .line_length = settings.line_length.value_or(preset.line_length),
      .indent = settings.indent.value_or(follows_editor ? *editor_tab_size : preset.indent),
      .uvm_utils_indent = settings.uvm_utils_indent.value_or(false),
      .automatic = automatic,
  };
}

Config formatter_config(const tarvex_core::FileConfig& file, const FormatSettings& fallback,
                        std::optional<std::size_t> editor_tab_size) {
  return formatter_config(file.format.over(fallback), editor_tab_size);
}

FormatSettings settings_in_force(const Config& config) {
  FormatSettings settings{
      .line_length = config.line_length,
      .indent = config.indent,
      .style = config.automatic ? tarvex_core::AutoStyle : config.style.name,
      .connection_align_min =
          config.automatic ? config.explicit_choices.connection_align_min : config.style.connection_align_min,
      .uvm_utils_indent = config.uvm_utils_indent,
  };
  for_each_layout_choice([&](const LayoutKey& key, auto choice, auto style_field) {
    const auto value = config.automatic ? config.explicit_choices.*choice : config.style.*style_field;
    if (value) settings.*key.field = key.words[std::to_underlying(*value)];
  });
  return settings;
}

}  // namespace tarvex_settings
