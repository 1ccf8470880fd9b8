#include "vlog_formatter/style.hpp"

namespace vlog_formatter {

std::optional<Style> preset(std::string_view name) {
  for (const Style& style : Presets) {
    if (style.name == name) return style;
  }
  return std::nullopt;
}

Style Choices::laid_over(Style style) const {
  style.connection_align_min = connection_align_min.value_or(style.connection_align_min);
  style.begin = begin.value_or(style.begin);
  style.else_keyword = else_keyword.value_or(style.else_keyword);
  style.else_after_label = else_after_label.value_or(style.else_after_label);
  style.port_lists = port_lists.value_or(style.port_lists);
  style.list_indent = list_indent.value_or(style.list_indent);
  style.alignment = alignment.value_or(style.alignment);
  return style;
}

}  // namespace vlog_formatter
