// What a user can say about formatting, in the user's words. The formatter itself is not known here.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace tarvex_core {

// One source of settings: a configuration file, a command line or an editor. The words are those that
// `parse_style` and `LayoutKey::parse` return, which live as long as the program.
struct FormatSettings {
  using Word = std::optional<std::string_view>;

  std::optional<std::size_t> line_length;
  std::optional<std::size_t> indent;
  Word style;
  Word begin;
  Word else_keyword;
  Word else_after_label;
  Word port_lists;
  Word list_indent;
  Word alignment;
  std::optional<std::size_t> connection_align_min;
  std::optional<bool> uvm_utils_indent;

  // These settings, and for each that is unset that of `weaker`.
  FormatSettings over(const FormatSettings& weaker) const;

  friend bool operator==(const FormatSettings&, const FormatSettings&) = default;
};

inline constexpr std::string_view AutoStyle = "auto";
inline constexpr std::array<std::string_view, 7> StyleNames{"tarvex",    "google", "lowrisc", "ansi",
                                                            "microsoft", "nxp",    AutoStyle};
inline constexpr std::size_t MaxConnectionAlignMin = 8;

// The numbers a setting may take, the same in a configuration file and on a command line.
struct Bounds {
  std::int64_t least;
  std::int64_t most;

  // `value`, or the refusal of the setting `name` that it lies outside.
  template <std::integral Number>
  base::Result<std::size_t> check(std::string_view name, Number value) const {
    if (std::cmp_greater_equal(value, least) && std::cmp_less_equal(value, most)) return std::size_t(value);
    return base::fail(refusal(name, std::to_string(value)));
  }

  std::string refusal(std::string_view name, std::string_view found) const;
};

inline constexpr Bounds LineLengthBounds{40, 400};
inline constexpr Bounds IndentBounds{1, 8};
inline constexpr Bounds ConnectionAlignMinBounds{0, MaxConnectionAlignMin};

base::Result<std::string_view> parse_style(std::string_view word);

// A layout choice between two words.
struct LayoutKey {
  std::string_view name;
  std::array<std::string_view, 2> words;
  FormatSettings::Word FormatSettings::* field;

  // None when it is neither of the two.
  FormatSettings::Word parse(std::string_view word) const;
};

inline constexpr std::array<LayoutKey, 6> LayoutKeys{{
    {"begin", {"same-line", "own-line"}, &FormatSettings::begin},
    {"else", {"same-line", "own-line"}, &FormatSettings::else_keyword},
    {"else-after-label", {"same-line", "own-line"}, &FormatSettings::else_after_label},
    {"port-lists", {"fit", "one-per-line"}, &FormatSettings::port_lists},
    {"list-indent", {"block", "wrap"}, &FormatSettings::list_indent},
    {"alignment", {"infer", "always"}, &FormatSettings::alignment},
}};

}  // namespace tarvex_core
