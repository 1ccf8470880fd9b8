// The presets, and the configuration that a text is formatted under.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vlog_formatter {

enum class Placement : std::uint8_t { SameLine, OwnLine };
enum class PortLists : std::uint8_t { Fit, OnePerLine };
enum class ListIndent : std::uint8_t { Block, Wrap };
enum class Alignment : std::uint8_t { Infer, Always };

// The defaults are those of the `tarvex` preset.
struct Style {
  std::string_view name = "tarvex";
  std::size_t indent = 2;
  std::size_t line_length = 100;
  std::size_t connection_align_min = 1;  // the fewest spaces before the `(` of aligned connections
  Placement begin = Placement::SameLine;
  Placement else_keyword = Placement::SameLine;
  Placement else_after_label = Placement::SameLine;
  PortLists port_lists = PortLists::Fit;
  ListIndent list_indent = ListIndent::Block;
  Alignment alignment = Alignment::Infer;

  friend bool operator==(const Style&, const Style&) = default;
};

// The automatic style prefers the earlier of two that suit a file equally well.
inline constexpr std::array<Style, 6> Presets{{
    {},
    {.name = "google",
     .else_after_label = Placement::OwnLine,
     .port_lists = PortLists::OnePerLine,
     .list_indent = ListIndent::Wrap},
    {.name = "lowrisc",
     .connection_align_min = 0,
     .else_after_label = Placement::OwnLine,
     .port_lists = PortLists::OnePerLine,
     .alignment = Alignment::Always},
    {.name = "ansi",
     .indent = 4,
     .line_length = 80,
     .begin = Placement::OwnLine,
     .else_keyword = Placement::OwnLine,
     .else_after_label = Placement::OwnLine},
    {.name = "microsoft",
     .indent = 4,
     .line_length = 120,
     .begin = Placement::OwnLine,
     .else_keyword = Placement::OwnLine,
     .else_after_label = Placement::OwnLine,
     .port_lists = PortLists::OnePerLine},
    {.name = "nxp",
     .line_length = 80,
     .else_keyword = Placement::OwnLine,
     .else_after_label = Placement::OwnLine,
     .port_lists = PortLists::OnePerLine,
     .alignment = Alignment::Always},
}};

// Nothing for an unknown name, and for "auto", which is no preset.
std::optional<Style> preset(std::string_view name);

// What the user set by name. It holds over any preset.
struct Choices {
  std::optional<std::size_t> connection_align_min;
  std::optional<Placement> begin;
  std::optional<Placement> else_keyword;
  std::optional<Placement> else_after_label;
  std::optional<PortLists> port_lists;
  std::optional<ListIndent> list_indent;
  std::optional<Alignment> alignment;

  Style laid_over(Style style) const;

  friend bool operator==(const Choices&, const Choices&) = default;
};

struct Config {
  Style style;
  Choices explicit_choices;
  // These two count, not those of `style`. Either may be 0 or huge.
  std::size_t line_length = Style{}.line_length;
  std::size_t indent = Style{}.indent;
  bool uvm_utils_indent = false;
  bool automatic = false;  // the style `auto`: see auto_style.hpp

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace vlog_formatter
