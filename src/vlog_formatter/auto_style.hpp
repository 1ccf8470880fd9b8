// The style `auto`: each file is formatted under the preset that changes it least.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vlog_formatter/format.hpp"

namespace vlog_formatter {

// `config` with `preset` in the place of `auto`. The preset's own indent and line length are not used.
Config concrete(const Config& config, const Style& preset);

struct Closest {
  std::string text;        // verified
  std::size_t preset = 0;  // an index into Presets
};

base::Result<Closest, VerificationError> closest_inner(const ParsedSource& parsed, const Config& config);

struct AutoFormatted {
  std::string text;
  Style style;  // the chosen preset under the explicit choices
};

base::Result<AutoFormatted, FormatError> format_auto(std::string_view text, const Config& config);

struct ResolvedConfig {
  Config config;
  std::optional<ParsedSource> parsed;  // when the choice needed a parse
};

// A configuration that is not automatic passes unchanged. When no preset can be chosen, the default one is taken.
ResolvedConfig resolve_concrete(std::string_view text, const Config& config);

}  // namespace vlog_formatter
