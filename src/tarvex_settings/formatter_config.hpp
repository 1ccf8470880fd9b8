// Between what users write and what the formatter takes; neither library knows the other.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvex_core/config.hpp"
#include "tarvex_core/format_settings.hpp"
#include "vlog_formatter/style.hpp"

namespace tarvex_settings {

// What is unset comes from the style's preset. Several sources are laid over each other first, as in
// `formatter_config(flags.over(file.format))`. An editor's tab size is the weakest source of all: it
// counts only under the default preset, and only from 1 to 8.
vlog_formatter::Config formatter_config(const tarvex_core::FormatSettings& settings,
                                        std::optional<std::size_t> editor_tab_size = std::nullopt);

// The configuration of a file under its project configuration. What the file leaves unset comes from `fallback`
// (an editor's settings), then from the style's preset.
vlog_formatter::Config formatter_config(const tarvex_core::FileConfig& file,
                                        const tarvex_core::FormatSettings& fallback = {},
                                        std::optional<std::size_t> editor_tab_size = std::nullopt);

// All that decides how a text is formatted. Under the style `auto`, what the user left open stays unset.
tarvex_core::FormatSettings settings_in_force(const vlog_formatter::Config& config);

}  // namespace tarvex_settings
