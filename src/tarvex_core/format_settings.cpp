#include "tarvex_core/format_settings.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"

namespace tarvex_core {

FormatSettings FormatSettings::over(const FormatSettings& weaker) const {
  FormatSettings merged = *this;
  const auto fill = [&](auto field) {
    if (!(merged.*field)) merged.*field = weaker.*field;
  };
  fill(&FormatSettings::line_length);
  fill(&FormatSettings::indent);
  fill(&FormatSettings::style);
  for (const LayoutKey& key : LayoutKeys) fill(key.field);
  fill(&FormatSettings::connection_align_min);
  fill(&FormatSettings::uvm_utils_indent);
  return merged;
}

std::string Bounds::refusal(std::string_view name, std::string_view found) const {
  return fmt::format("`{}` must be between {} and {}, found {}", name, least, most, found);
}

base::Result<std::string_view> parse_style(std::string_view word) {
  const auto* name = std::ranges::find(StyleNames, word);
  if (name != StyleNames.end()) return *name;
  return base::fail(fmt::format("unknown style `{}` (the styles are {})", word, base::join(StyleNames, ", ")));
}

FormatSettings::Word LayoutKey::parse(std::string_view word) const {
  const auto* known = std::ranges::find(words, word);
  if (known == words.end()) return std::nullopt;
  return *known;
}

}  // namespace tarvex_core
